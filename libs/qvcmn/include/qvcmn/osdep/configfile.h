// Read-only view of one vendor configuration file in INI form.
#pragma once

#include <cstdint>

#include <qvcmn/memory.h>
#include <qvcmn/string.h>

struct ini_document;

namespace qv::cmn::osdep {

// Where the vendor configuration lives in production.
inline constexpr char kVendorConfigPath[] = "/etc/tavrix/kerno.ini";

class ConfigFile : private Noncopyable {
public:
    // Stores the path and section, then reload(). A missing or unreadable
    // file is no error: every lookup then answers false.
    ConfigFile(const NarrowString& path, const NarrowString& section);
    ~ConfigFile();

    // Parses the file again; returns whether that succeeded.
    bool reload();
    bool loaded() const noexcept { return loaded_; }

    // The key's value as an unsigned 32-bit number. An empty section means
    // "Tavrix", an empty key "Default". out is written only on success.
    bool getUInt32(const NarrowString& section, const NarrowString& key, std::uint32_t& out);

private:
    NarrowString vendor_;
    NarrowString defaultKey_;
    NarrowString section_;
    NarrowString path_;
    ini_document* document_ = nullptr;
    bool loaded_ = false;
};

}  // namespace qv::cmn::osdep
