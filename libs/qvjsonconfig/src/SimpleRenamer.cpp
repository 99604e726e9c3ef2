/*
 * Gives a device entry a new alias, found by its token, in the held configuration data. The new
 * name is validated first, then the entry is looked up. If another entry already holds the alias,
 * the call either refuses with an alias-collision exception or moves that other entry to a
 * uniquified alias. It then sets the requested alias. The return value is the entry that was moved
 * aside, or null when none was.
 */
#include <qvcheckname/checkName.h>
#include <qverr/exception.h>
#include <qvjsonconfig/AliasUniquifier.h>
#include <qvjsonconfig/SimpleRenamer.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <vector>

#include "raise.h"

namespace qvjsonconfig {

namespace {

using detail::kComponent;

constexpr const char kSimpleRenamerSource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/SimpleRenamer.cpp";

const qverr::SourceLocation kAliasTaken = {kSimpleRenamerSource, 66, kComponent,
                                           qvkzl::names::kErrorAliasCollision};

constexpr const char kAliasKey[] = "alias";

}  // namespace

DeviceEntry* SimpleRenamer::rename(const std::string& token, const char* newAlias, bool resolveCollision) {
    {
        // The name is validated in its own scope before any entry is looked up or changed, so a
        // rejected name leaves the data untouched.
        qverr::ThrowingStatus status;
        qvcheckname::checkNameDefault(newAlias, false, status);
    }
    DeviceEntry& entry = data_.getEntry(token);
    cJSON* stored = entry.attributes(kStoredAttributes);
    // The entry must be able to take the alias before another device is
    // moved out of its way: a rename that fails leaves every alias as it was.
    qvjsonlh::getMember(stored, kAliasKey);

    const std::string alias(newAlias);
    DeviceEntry* other = findEntryByAttribute(kAliasKey, alias, kStoredAttributes, data_);
    // Renaming an entry to the alias it already holds is not a collision. The call then just
    // rewrites the same value and returns null.
    if (other == &entry) other = nullptr;
    if (other != nullptr) {
        if (!resolveCollision) {
            qverr::Exception error;
            if (error.status().setCodeAt(qvkzl::kErrorAliasCollision, kAliasTaken)) {
                qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
                    .addStringUsage(qvkzl::kUsageTypeDuplicateAlias, newAlias);
            }
            throw error;
        }
        // `makeUnique` is given every alias currently stored, including the one being claimed, so
        // the moved entry's new alias is checked against both the alias being claimed and its own
        // current one.
        const std::vector<std::string> aliases = collectAttributeValues(kAliasKey, kStoredAttributes, data_);
        const AliasSet taken(aliases.begin(), aliases.end());
        const std::string moved =
            makeUnique(taken, appendUniquifier(getEntryString(*other, kAliasKey, kStoredAttributes)));
        qvjsonlh::replaceStringMember(other->attributes(kStoredAttributes), kAliasKey, moved);
    }
    qvjsonlh::replaceStringMember(stored, kAliasKey, alias);
    // The caller learns which other device's alias was changed, so it can act on that entry as
    // well.
    return other;
}

}  // namespace qvjsonconfig
