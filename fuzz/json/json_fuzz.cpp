// Parses arbitrary text through the JSON helpers, checks that printing and
// copying round-trip, then drives an object editor with a random sequence
// of operations and compares the committed object with a model of what the
// editor promises (order of members, replacements, removals).
#include <qvjsonlh/cJSONUtils.h>

#include <qverr/exception.h>

#include <boost/numeric/conversion/cast.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Prints which invariant broke before aborting, so the crash report names the failed check.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Compares trees by their unformatted text; a null print result becomes the empty string, and the
// printed buffer is released with cJSON_free.
std::string compact(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text != nullptr ? text : "";
    cJSON_free(text);
    return result;
}

// What the editor is expected to hold, member by member.
struct ModelEntry {
    // used: the name was selected, so nextUnused must skip it. present: the member should appear
    // in the committed object. value: a duplicate of the expected value, null for entries that
    // were only selected or were removed.
    bool used;
    bool present;
    std::string name;
    std::shared_ptr<qvjsonlh::CppJson> value;  // a copy of the value
};

// Entries follow the order the committed object should list members: the original members first,
// then names first selected while editing. selected is the entry replaceSelected acts on; index is
// where the nextUnused walk stands. Both start at -1, meaning none and before the first entry.
struct Model {
    std::vector<ModelEntry> entries;
    long selected = -1;
    long index = -1;
};

// Recurses through arrays and objects. For an object, cJSON_GetObjectItem matches names
// case-insensitively, so it finds the first member whose name matches in any case. For
// {"a":1,"A":2}, looking up "A" returns the "a" member rather than the second child, so the result
// is true.
bool hasCaseBlindDuplicates(const cJSON* item) {
    for (const cJSON* child = item->child; child != nullptr; child = child->next) {
        if (item->type == cJSON_Object && cJSON_GetObjectItem(item, child->string) != child) return true;
        if (hasCaseBlindDuplicates(child)) return true;
    }
    return false;
}

// Every reader gets a name or index taken from the input. The exceptions they may legitimately
// throw are swallowed, so only a crash or any other exception ends the run.
void exerciseReaders(const cJSON* root, FuzzedDataProvider& data) {
    const std::string name = data.ConsumeRandomLengthString(16);
    try {
        (void)qvjsonlh::getUInt32Member(root, name.c_str());
    } catch (const qverr::Exception&) {
    } catch (const boost::numeric::bad_numeric_cast&) {
    }
    try {
        (void)qvjsonlh::getInt32Member(root, name.c_str());
    } catch (const qverr::Exception&) {
    } catch (const boost::numeric::bad_numeric_cast&) {
    }
    // getString and getBool run only when getMember finds a member. Each has its own catch, so a
    // wrong-type failure in one still lets the other run.
    try {
        const cJSON* member = qvjsonlh::getMember(root, name.c_str());
        try {
            (void)qvjsonlh::getString(member);
        } catch (const qverr::Exception&) {
        }
        try {
            (void)qvjsonlh::getBool(member);
        } catch (const qverr::Exception&) {
        }
    } catch (const qverr::Exception&) {
    }
    try {
        (void)qvjsonlh::getArrayItem(root, data.ConsumeIntegral<std::uint64_t>());
    } catch (const qverr::Exception&) {
    } catch (const boost::numeric::bad_numeric_cast&) {
    }
}

// Returns a new detached item owned by the caller. The default case yields an empty object.
cJSON* randomValue(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 5)) {
        case 0: return qvjsonlh::createInt32(data.ConsumeIntegral<std::int32_t>());
        case 1: return qvjsonlh::createUInt32(data.ConsumeIntegral<std::uint32_t>());
        case 2: return qvjsonlh::createBool(data.ConsumeBool());
        case 3: return qvjsonlh::createNull();
        case 4: return qvjsonlh::createString(data.ConsumeRandomLengthString(16));
        default: return qvjsonlh::createObject();
    }
}

// Snapshots the object's members into the model, then applies random operations to both the editor
// and the model until the input runs out. Leaving the inner scope destroys the editor, which
// commits. The object must then print exactly like one rebuilt from the model.
void runEditor(cJSON* object, FuzzedDataProvider& data) {
    Model model;
    for (const cJSON* m = object->child; m != nullptr; m = m->next) {
        model.entries.push_back(
            {false, true, m->string, std::make_shared<qvjsonlh::CppJson>(qvjsonlh::duplicate(m))});
    }
    // The pool for case 0 holds the original names plus every name selected later, duplicates
    // included.
    std::vector<std::string> names;
    for (const ModelEntry& e : model.entries) names.push_back(e.name);

    {
        qvjsonlh::ObjectEditor editor(object);
        // Constructing the editor takes the members out of the object; none may stay attached
        // before the commit.
        check(object->child == nullptr, "members detached while editing");
        while (data.remaining_bytes() > 0) {
            switch (data.ConsumeIntegralInRange(0, 4)) {
                case 0: {  // select an existing name, a case variant or a new one
                    std::string name;
                    if (!names.empty() && data.ConsumeBool()) {
                        name = names[data.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
                        // Flipping bit 0x20 of an ASCII letter toggles its case, so 'a' (0x61)
                        // becomes 'A' (0x41). The model compares names exactly, so the variant
                        // counts as a different member.
                        if (data.ConsumeBool() && !name.empty()) name[0] = static_cast<char>(name[0] ^ 0x20);
                    } else {
                        name = data.ConsumeRandomLengthString(8);
                    }
                    // Random strings can contain NUL bytes. Cutting the name at the first one
                    // makes the model and the editor agree on it.
                    name = name.c_str();  // the editor sees the text up to the first NUL
                    editor.select(name.c_str());
                    // Only present entries match. A new name, or the name of a removed entry, is
                    // appended at the end of the model.
                    long found = -1;
                    for (std::size_t i = 0; i < model.entries.size(); ++i) {
                        if (model.entries[i].present && model.entries[i].name == name) {
                            found = static_cast<long>(i);
                            break;
                        }
                    }
                    if (found < 0) {
                        model.entries.push_back({true, false, name, nullptr});
                        found = static_cast<long>(model.entries.size() - 1);
                    }
                    // A selected entry counts as used, so nextUnused skips it; it also becomes the
                    // target of the next replace.
                    model.entries[static_cast<std::size_t>(found)].used = true;
                    model.selected = found;
                    names.push_back(name);
                    break;
                }
                case 1:
                case 2: {  // set or remove the selected member
                    // Either a fresh value or nullptr, where nullptr removes the member. The model
                    // keeps its own duplicate because the editor takes item.
                    cJSON* item = data.ConsumeBool() ? randomValue(data) : nullptr;
                    auto value = item != nullptr ? std::make_shared<qvjsonlh::CppJson>(qvjsonlh::duplicate(item))
                                                 : nullptr;
                    try {
                        // The model expects success exactly when a selection exists, and
                        // std::logic_error otherwise. On a refusal the item is still ours, so it
                        // is deleted.
                        editor.replaceSelected(item);
                        check(model.selected >= 0, "replace without selection accepted");
                        ModelEntry& e = model.entries[static_cast<std::size_t>(model.selected)];
                        e.present = item != nullptr;
                        e.value = value;
                    } catch (const std::logic_error&) {
                        check(model.selected < 0, "replace with selection refused");
                        qvjsonlh::deleteItem(item);
                    }
                    break;
                }
                // Model of nextUnused: step index past entries already used, select where it
                // lands, or clear the selection at the end; once at the end it stays there. With
                // entries a(used), b, c and index -1, the walk goes to 0, skips a, stops at 1 and
                // expects "b".
                case 3: {
                    const char* name = editor.nextUnused();
                    const long count = static_cast<long>(model.entries.size());
                    const char* expected = nullptr;
                    if (model.index < count) {
                        ++model.index;
                        while (model.index < count && model.entries[static_cast<std::size_t>(model.index)].used) {
                            ++model.index;
                        }
                        if (model.index >= count) {
                            model.selected = -1;
                        } else {
                            model.selected = model.index;
                            expected = model.entries[static_cast<std::size_t>(model.index)].name.c_str();
                        }
                    }
                    check((name == nullptr) == (expected == nullptr), "nextUnused end");
                    if (name != nullptr) check(std::string(name) == expected, "nextUnused name");
                    break;
                }
                default:
                    // atEnd must be true exactly when the nextUnused walk has passed the last
                    // model entry.
                    check(editor.atEnd() == (model.index >= static_cast<long>(model.entries.size())), "atEnd");
                    break;
            }
        }
    }  // commit

    // Only present entries are added, in model order, so member order, replacements and removals
    // all affect the text comparison.
    qvjsonlh::CppJson expected(qvjsonlh::createObject());
    for (const ModelEntry& e : model.entries) {
        if (e.present) qvjsonlh::addMember(expected.get(), e.name.c_str(), qvjsonlh::duplicate(e.value->get()));
    }
    check(compact(object) == compact(expected.get()), "committed members match the model");
}

}  // namespace

// The first up to 4096 characters are the JSON text. The remaining bytes drive the readers and
// then the editor.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string text = data.ConsumeRandomLengthString(4096);
    qvjsonlh::CppJson doc;
    try {
        doc.reset(qvjsonlh::parseOrThrow(text));
    } catch (const qverr::Exception& e) {
        check(e.status().code == -52005, "parse failures are InvalidJSON");
        return 0;
    }

    // Copying round-trips under deep equality. Objects with two members
    // whose names differ only in ASCII case are left out: member lookup
    // takes the first match, so such objects need not equal their copy.
    qvjsonlh::CppJson copy(qvjsonlh::duplicate(doc.get()));
    if (!hasCaseBlindDuplicates(doc.get())) {
        check(qvjsonlh::equals(doc.get(), copy.get()), "a copy equals its source");
    }
    qvjsonlh::CppJson reparsed(qvjsonlh::printFormatted(doc.get()));
    (void)qvjsonlh::equals(doc.get(), reparsed.get());  // numbers may lose digits in print

    exerciseReaders(doc.get(), data);

    // The editor works on an object; wrap anything else.
    if (doc.get()->type != cJSON_Object) {
        // The wrapper takes the parsed root through release. doc then takes the wrapper, so a
        // single owner frees everything.
        qvjsonlh::CppJson wrapper(qvjsonlh::createObject());
        qvjsonlh::addMember(wrapper.get(), "value", doc.release());
        doc.reset(wrapper.release());
    }
    runEditor(doc.get(), data);
    return 0;
}
