/*
 * Wraps one INI document read from a file path. The constructor loads it at once and reload
 * replaces it. While loaded_ is false, every lookup returns false.
 */
#include <qvcmn/osdep/configfile.h>

#include <new>

#include <qvini/ini.h>

namespace qv::cmn::osdep {

ConfigFile::ConfigFile(const NarrowString& path, const NarrowString& section)
    : vendor_("Tavrix"), defaultKey_("Default"), section_(section), path_(path)
{
    reload();
}

ConfigFile::~ConfigFile()
{
    ini_destroy(document_);
}

bool ConfigFile::reload()
{
    ini_destroy(document_);
    document_ = nullptr;
    loaded_ = false;
    document_ = ini_create(0);
    if (document_ == nullptr) throw std::bad_alloc();
    loaded_ = ini_load(document_, path_.c_str()) == INI_OK;
    return loaded_;
}

// An empty section falls back to vendor_ and an empty key to defaultKey_. On a false return, out
// is left unchanged.
bool ConfigFile::getUInt32(const NarrowString& section, const NarrowString& key, std::uint32_t& out)
{
    if (!loaded_) return false;
    const NarrowString& s = section.empty() ? vendor_ : section;
    const NarrowString& k = key.empty() ? defaultKey_ : key;
    std::uint32_t value = 0;
    if (ini_getUInt32(document_, s.c_str(), k.c_str(), &value) != 1) return false;
    out = value;
    return true;
}

}  // namespace qv::cmn::osdep
