/*
 * Tests ObjectEditor, which detaches the members of an object, lets callers select members by
 * exact name, replace or remove their values and walk the ones not yet selected, then puts the
 * surviving members back on commit or destruction. Each test builds a document with CppJson, edits
 * it inside a scope, and compares the compact print afterwards, so member order and the names
 * carried across replacements are checked directly. Other tests cover misuse, an editor without an
 * object, and allocation failure inside select.
 */
#include <qvjsonlh/cJSONUtils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using qvjsonlh::CppJson;
using qvjsonlh::ObjectEditor;

namespace {

// Unformatted print is the comparison form; a failed print shows as "<null>", so a null pointer
// never reaches the std::string constructor.
std::string compact(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text != nullptr ? text : "<null>";
    cJSON_free(text);
    return result;
}

// Drains nextUnused until it returns null; each call also selects the member whose name it
// returns.
std::vector<std::string> unusedNames(ObjectEditor& editor) {
    std::vector<std::string> names;
    while (const char* name = editor.nextUnused()) names.emplace_back(name);
    return names;
}

TEST(ObjectEditor, ReplacesAddsAndRemovesWhileKeepingMemberOrder) {
    CppJson doc(R"({"a":1,"b":2,"c":3})");
    {
        ObjectEditor editor(doc.get());
        EXPECT_EQ(compact(doc.get()), "{}") << "members live in the editor while it is active";
        editor.select("b");
        editor.replaceSelected(qvjsonlh::createString("x"));
        editor.select("d");
        editor.replaceSelected(qvjsonlh::createInt32(4));
        editor.select("a");
        // "a" is dropped at commit, "b" keeps its place, and the new "d" follows the original
        // members.
        editor.replaceSelected(nullptr);
        editor.commit();
        EXPECT_EQ(compact(doc.get()), R"({"b":"x","c":3,"d":4})");
        editor.commit();  // a second commit does nothing
    }
    EXPECT_EQ(compact(doc.get()), R"({"b":"x","c":3,"d":4})");
}

TEST(ObjectEditor, StartedMembersFollowInTheOrderTheyWereStarted) {
    CppJson doc(R"({"keep":true})");
    {
        ObjectEditor editor(doc.get());
        for (const char* name : {"z", "empty", "y"}) {
            editor.select(name);
            // "empty" is selected but never set, so its slot holds no item and commit skips it.
            if (std::string(name) != "empty") editor.replaceSelected(qvjsonlh::createString(name));
        }
        // Selecting a started member again finds it by the name it took.
        editor.select("z");
        editor.replaceSelected(qvjsonlh::createString("z2"));
    }  // the destructor commits
    EXPECT_EQ(compact(doc.get()), R"({"keep":true,"z":"z2","y":"y"})");
}

TEST(ObjectEditor, SelectMatchesNamesCaseSensitively) {
    CppJson doc(R"({"Version":1})");
    EXPECT_EQ(qvjsonlh::getUInt32Member(doc.get(), "version"), 1u);  // lookup is case-blind
    {
        ObjectEditor editor(doc.get());
        editor.select("version");  // the editor is not: a new member starts
        editor.replaceSelected(qvjsonlh::createInt32(2));
    }
    EXPECT_EQ(compact(doc.get()), R"({"Version":1,"version":2})");
}

TEST(ObjectEditor, NextUnusedWalksMembersNotYetSelected) {
    CppJson doc(R"({"a":1,"b":2,"c":3,"d":4})");
    // No inner scope here: the destructor commits when the test ends.
    ObjectEditor editor(doc.get());
    EXPECT_FALSE(editor.atEnd());
    editor.select("c");
    // select marked "c" used, so the walk skips it.
    EXPECT_EQ(unusedNames(editor), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_TRUE(editor.atEnd());
    EXPECT_EQ(editor.nextUnused(), nullptr);
    // The selection was cleared at the end.
    EXPECT_THROW(editor.replaceSelected(nullptr), std::logic_error);
}

TEST(ObjectEditor, NextUnusedSelectsTheMemberItReturns) {
    CppJson doc(R"({"a":1,"b":2,"c":3})");
    {
        ObjectEditor editor(doc.get());
        while (const char* name = editor.nextUnused()) {
            // These act on the member nextUnused just returned, because nextUnused selected it.
            if (std::string(name) == "b") editor.replaceSelected(nullptr);
            if (std::string(name) == "c") editor.replaceSelected(qvjsonlh::createBool(false));
        }
    }
    EXPECT_EQ(compact(doc.get()), R"({"a":1,"c":false})");
}

TEST(ObjectEditor, UntouchedEditorsRestoreTheObject) {
    const char* text = R"({"x":{"deep":[1,2]},"y":"s","z":null})";
    CppJson doc(text);
    {
        ObjectEditor editor(doc.get());
        editor.select("absent");  // started but never given a value: adds nothing
        EXPECT_EQ(unusedNames(editor), (std::vector<std::string>{"x", "y", "z"}));
    }
    EXPECT_EQ(compact(doc.get()), compact(CppJson(text).get()));

    // An object with no members gives the editor no entries, so nextUnused returns null at once.
    CppJson empty(qvjsonlh::createObject());
    {
        ObjectEditor editor(empty.get());
        EXPECT_EQ(editor.nextUnused(), nullptr);
        EXPECT_TRUE(editor.atEnd());
    }
    EXPECT_EQ(compact(empty.get()), "{}");
}

TEST(ObjectEditor, ReplacingAMemberTwiceKeepsItsName) {
    CppJson doc(R"({"m":1})");
    {
        ObjectEditor editor(doc.get());
        editor.select("m");
        cJSON* named = qvjsonlh::createString("first");
        editor.replaceSelected(named);
        editor.replaceSelected(named);  // the same item again changes nothing
        editor.replaceSelected(qvjsonlh::createString("second"));
        // Removal parks the name "m" on the placeholder, so the next value set lands under it.
        editor.replaceSelected(nullptr);
        editor.replaceSelected(qvjsonlh::createString("third"));  // a removed member can be set again
    }
    EXPECT_EQ(compact(doc.get()), R"({"m":"third"})");
}

TEST(ObjectEditor, ARemovedMemberSetAgainKeepsItsOwnName) {
    CppJson doc(R"({"a":1,"b":2})");
    {
        ObjectEditor editor(doc.get());
        editor.select("pending");  // started, never set: its name must not leak
        editor.select("a");
        editor.replaceSelected(nullptr);
        // Removing "a" swapped its name onto the placeholder, which still held "pending"; this set
        // takes "a" back, so "pending" went away with the deleted item.
        editor.replaceSelected(qvjsonlh::createString("A"));
        editor.select("d");
        editor.replaceSelected(qvjsonlh::createInt32(1));
        editor.replaceSelected(nullptr);
        // select gave "d" to the placeholder; the set, the removal and this set pass it back and
        // forth, so the final value is still named "d".
        editor.replaceSelected(qvjsonlh::createInt32(2));
    }
    EXPECT_EQ(compact(doc.get()), R"({"a":"A","b":2,"d":2})");
}

TEST(ObjectEditor, EditorWithoutObjectDiscardsItsMembers) {
    // Runs clean under the leak checker: the members have nowhere to go.
    ObjectEditor editor(nullptr);
    editor.select("a");
    editor.replaceSelected(qvjsonlh::createInt32(1));
    EXPECT_EQ(editor.nextUnused(), nullptr);
    // With no source object, commit deletes every item it holds.
    editor.commit();
}

TEST(ObjectEditor, MisuseIsRefusedWithoutLosingData) {
    CppJson doc(R"({"a":1})");
    {
        ObjectEditor editor(doc.get());
        CppJson item(qvjsonlh::createInt32(5));
        // Nothing is selected yet, so the item is refused and stays owned by the test's CppJson.
        EXPECT_THROW(editor.replaceSelected(item.get()), std::logic_error);
        EXPECT_THROW(editor.select(nullptr), std::invalid_argument);
    }
    EXPECT_EQ(compact(doc.get()), R"({"a":1})");
}

TEST(ObjectEditor, SelectOutOfMemoryThrowsAndLeavesTheEditorUsable) {
    CppJson doc(R"({"a":1})");
    {
        ObjectEditor editor(doc.get());
        // Every cJSON allocation now returns null, so copying the new name inside select fails.
        cJSON_Hooks failing{[](std::size_t) -> void* { return nullptr; }, &std::free};
        cJSON_InitHooks(&failing);
        EXPECT_THROW(editor.select("new"), std::bad_alloc);
        // Restores cJSON's default allocator before any further allocation.
        cJSON_InitHooks(nullptr);
        editor.select("a");  // an existing member needs no allocation
        editor.replaceSelected(qvjsonlh::createInt32(2));
        // This retry succeeds because the failed select threw before adding an entry for "new".
        editor.select("new");
        editor.replaceSelected(qvjsonlh::createInt32(3));
    }
    EXPECT_EQ(compact(doc.get()), R"({"a":2,"new":3})");
}

}  // namespace
