/*
 * Renders a status, its translator texts and its nested errors as formatted text.
 * translateErrStatusToFormattedText asks the session for the static description and, for
 * translators other than the default, for a json1 JSON text, then lays the static text and the
 * items of its "dynamic" and "debug" arrays between the caller's section texts, using a per-type
 * item format table. A NestedFormatter finishes each block before it is appended, and nested_error
 * objects in the payload are rendered recursively at depth + 1 into the same output. renderStatus
 * is the entry point for one status; translateErrStatusToRawText supplies fixed tables and a
 * formatter that indents nested blocks.
 */
#include <qvxlator/json1.h>

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qvhtl/languages.h>

#include "payload.h"

#include <cstring>

namespace qvxlator {
namespace json1 {

namespace {

// Unit name that QVXLATOR_SITE records in the raise sites of this file.
constexpr char kSourceFile[] = "qvxlator/json1";

// Appends a section text; null writes nothing.
void put(qvhtl::BasicString& out, const char* text, qverr::Status& status) noexcept {
    if (text != nullptr) out.append(text, status);
}

// The text of the JSON value at `value` (from its first character to the
// position after it).
struct Span {
    // Both stay null when the value does not parse, so the span has length 0.
    const char* first = nullptr;
    const char* last = nullptr;
};

// Finds the full text of the value at `value`; for the string "ab" the span covers both quotes.
Span spanOf(const char* value) noexcept {
    qverr::json::Value parsed;
    const char* end = qverr::json::parseValue(value, &parsed);
    if (end == nullptr) return {};
    // For a string, parseValue's start points at the content, so one character is taken back to
    // include the opening quote.
    const char* first = parsed.kind == qverr::json::kKindString ? parsed.start - 1 : parsed.start;
    // For true, false and null the span starts at the first non-whitespace character of the input
    // instead of at parsed.start.
    if (parsed.kind == qverr::json::kKindBoolean || parsed.kind == qverr::json::kKindNull) {
        first = value;
        while (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r') ++first;
    }
    return {first, end};
}

// Compares the raw, undecoded "type" text byte for byte with each row name. The table must end
// with a row whose typeName is null; that row's format serves items whose type is missing,
// unreadable or unmatched.
const ItemFormat& selectFormat(const TypeFormat* types, const char* item) noexcept {
    std::uint64_t length = 0;
    const char* type = qverr::json::getString(qverr::json::findMember(item, "type"), nullptr, &length);
    const TypeFormat* row = types;
    for (; row->typeName != nullptr; ++row) {
        if (type != nullptr && std::strlen(row->typeName) == length && std::memcmp(row->typeName, type, length) == 0) {
            break;
        }
    }
    return row->format;
}

void raiseItemError(qverr::Status& status, const char* message, const char* arrayText) noexcept {
    if (!status.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) return;
    // The whole items array goes into the payload so the rejected item can be located in it.
    const Span array = spanOf(arrayText);
    detail::PayloadWriter(status)
        .beginObject("qvxlator_debug")
        .string("formatDynamicReportItems", message)
        .string("json1DynamicObjectBegin", array.first, static_cast<std::size_t>(array.last - array.first))
        .endObject();
}

void raiseValueTypeError(qverr::Status& status, std::int32_t kind) noexcept {
    if (!status.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) return;
    detail::PayloadWriter(status)
        .beginObject("qvxlator_debug")
        .string("formatDynamicReportItems", "json1 dynamic object invalid. value can only be string")
        .int32("value type", kind)
        .endObject();
}

// Writes one string element of a value; false (with -52005) for another kind.
bool putElement(const ItemFormat& format, const char* element, qvhtl::BasicString& out,
                qverr::Status& status) noexcept {
    qverr::json::Value value;
    qverr::json::parseValue(element, &value);
    // elementBefore is written before the kind check; on failure the caller discards its scratch
    // text, so it never reaches the output.
    put(out, format.elementBefore, status);
    if (value.kind != qverr::json::kKindString) {
        raiseValueTypeError(status, value.kind);
        return false;
    }
    // A string that does not decode (an escaped NUL) contributes nothing.
    detail::appendDecoded(out, value.start, value.length, status);
    put(out, format.elementAfter, status);
    return !status.isError();
}

// Finishes a block by trimming its trailing line ends, indenting every line by three spaces per
// depth and ending it with a blank line: at depth 1, "A\nB" becomes "   A\n   B\n\n".
class RawTextFormatter : public NestedFormatter {
public:
    void formatNested(std::uint32_t depth, qvhtl::BasicString& block, qverr::Status& status) override {
        block.trimLineEnds(status);
        if (depth > 0) {
            const std::size_t indent = 3u * depth;
            qvhtl::BasicString indented;
            indented.reserve(block.length() + indent, status);
            indented.append(indent, ' ', status);
            for (const char* p = block.begin(); p != block.end(); ++p) {
                indented.append(p, 1, status);
                if (*p == '\n') indented.append(indent, ' ', status);
            }
            // When building the indented copy fails, the block keeps its unindented text rather
            // than a partial one.
            if (!status.isError()) block.swap(indented);
        }
        block.append("\n\n", status);
    }
};

}  // namespace

NestedFormatter::~NestedFormatter() = default;

// Items are collected in scratch and appended to `out` only when every item succeeded, so a
// rejected array adds nothing. A null `items`, as findMember gives for a missing member, adds
// nothing either.
void formatDynamicReportItems(const TypeFormat* types, const char* items, qvhtl::BasicString& out,
                              qverr::Status& failure) {
    if (failure.isError() || items == nullptr) return;
    qvhtl::BasicString scratch;
    for (const char* element = qverr::json::firstElement(items); element != nullptr;) {
        qverr::json::Value item;
        const char* after = qverr::json::parseValue(element, &item);
        if (after == nullptr || item.kind != qverr::json::kKindObject) {
            raiseItemError(failure, "json1 dynamic object invalid. each array item must be an object", items);
            return;
        }
        const ItemFormat& format = selectFormat(types, item.start);
        put(scratch, format.itemBefore, failure);

        std::uint64_t keyLength = 0;
        const char* key = qverr::json::getString(qverr::json::findMember(item.start, "key"), nullptr, &keyLength);
        // A missing or empty key writes no key text, not even keyBefore and keyAfter.
        if (key != nullptr && keyLength != 0) {
            put(scratch, format.keyBefore, failure);
            detail::appendDecoded(scratch, key, keyLength, failure);
            put(scratch, format.keyAfter, failure);
        }

        // An item without "value" still gets its item texts and its key.
        if (const char* valueText = qverr::json::findMember(item.start, "value")) {
            qverr::json::Value value;
            // The reported value text runs from the member to the end of the enclosing item, as
            // given by `after`.
            if (qverr::json::parseValue(valueText, &value) == nullptr) {
                if (failure.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) {
                    const Span array = spanOf(items);
                    detail::PayloadWriter(failure)
                        .beginObject("qvxlator_debug")
                        .string("formatDynamicReportItems",
                                "json1 dynamic object invalid. something's wrong with value item")
                        .string("json1DynamicObjectBegin", array.first,
                                static_cast<std::size_t>(array.last - array.first))
                        .string("value", valueText, static_cast<std::size_t>(after - valueText))
                        .endObject();
                }
                return;
            }
            put(scratch, format.valueBefore, failure);
            // An array value writes its elements with elementSeparator between them, so ["a","b"]
            // gives a, separator, b; any other value is written as a single element and therefore
            // must itself be a string.
            if (value.kind == qverr::json::kKindArray) {
                bool first = true;
                for (const char* e = qverr::json::firstElement(value.start); e != nullptr;) {
                    if (!first) put(scratch, format.elementSeparator, failure);
                    first = false;
                    if (!putElement(format, e, scratch, failure)) return;
                    e = qverr::json::nextElement(qverr::json::parseValue(e));
                }
            } else if (!putElement(format, valueText, scratch, failure)) {
                return;
            }
            put(scratch, format.valueAfter, failure);
        }
        put(scratch, format.itemAfter, failure);
        // Errors from any put or append above stop the loop here, before the next item.
        if (failure.isError()) return;
        element = qverr::json::nextElement(after);
    }
    out.append(scratch, failure);
}

// `payload` is the status's JSON text; its "translator" member names the translator, and an empty,
// missing or undecodable name falls back to the default.
void translateErrStatusToFormattedText(Session* session, const Sections& sections, const TypeFormat* types,
                                       NestedFormatter& formatter, std::uint32_t depth, std::int32_t code,
                                       const char* payload, std::int32_t language, std::uint32_t flags,
                                       qvhtl::BasicString& out, qverr::Status& failure) {
    // Text work reports into its own status: the block is finished and kept
    // even when a translator has already failed.
    qverr::Status textStatus;

    qvhtl::BasicString name;
    std::uint64_t rawLength = 0;
    const char* raw = payload != nullptr
                          ? qverr::json::getString(qverr::json::findMember(payload, "translator"), nullptr, &rawLength)
                          : nullptr;
    if (raw != nullptr && rawLength != 0 && !detail::appendDecoded(name, raw, rawLength, textStatus)) name.clear();
    const char* xlatorName = name.empty() ? kDefaultXlatorName : name.c_str();
    // The default translator, named explicitly or by fallback, is never asked for dynamic text, so
    // its blocks hold only the static section.
    const bool isDefault = std::strcmp(xlatorName, kDefaultXlatorName) == 0;

    char* staticText = nullptr;
    if ((flags & qvhtl::kTranslateStatic) != 0) {
        // Texts are allocated with allocateText so that the size-0 calls below can release them.
        staticText = session->getStaticDesc(code, xlatorName, language, &allocateText, nullptr, failure);
    }
    char* dynamicJson = nullptr;
    if ((flags & (qvhtl::kTranslateDynamic | qvhtl::kTranslateDebug)) != 0 && !isDefault) {
        dynamicJson = session->getDynamicDesc(payload, language, "json1", &allocateText, nullptr, failure);
    }

    qvhtl::BasicString block;
    if (staticText != nullptr && (flags & qvhtl::kTranslateStatic) != 0) {
        put(block, sections.staticBefore, textStatus);
        block.append(staticText, textStatus);
        put(block, sections.staticAfter, textStatus);
    }
    // formatDynamicReportItems returns at once when `failure` already holds an error, so after a
    // translator failure these sections get only their surrounding texts.
    if ((flags & qvhtl::kTranslateDynamic) != 0 && dynamicJson != nullptr) {
        put(block, sections.dynamicBefore, textStatus);
        formatDynamicReportItems(types, qverr::json::findMember(dynamicJson, "dynamic"), block, failure);
        put(block, sections.dynamicAfter, textStatus);
    }
    if ((flags & qvhtl::kTranslateDebug) != 0 && dynamicJson != nullptr) {
        put(block, sections.debugBefore, textStatus);
        formatDynamicReportItems(types, qverr::json::findMember(dynamicJson, "debug"), block, failure);
        put(block, sections.debugAfter, textStatus);
    }
    // The formatter also runs on an empty block, so with the raw-text formatter each status adds
    // at least its blank line.
    formatter.formatNested(depth, block, textStatus);
    out.append(block, textStatus);
    allocateText(staticText, 0, nullptr, nullptr);
    allocateText(dynamicJson, 0, nullptr, nullptr);
    // Text errors join `failure` only now, after the block is already in `out`.
    failure.merge(textStatus);

    if (failure.isError() || (flags & qvhtl::kTranslateNested) == 0 || payload == nullptr) return;
    const char* nested = qverr::json::findMember(payload, "nested_error");
    qverr::json::Value value;
    if (nested == nullptr || qverr::json::parseValue(nested, &value) == nullptr) return;
    // Nested blocks use a fixed flag set that keeps only the caller's debug choice, whatever other
    // bits the caller passed.
    const std::uint32_t nestedFlags = (flags & qvhtl::kTranslateDebug) != 0 ? 15u : 11u;

    // Each nested error is rendered from a copy of its own object text.
    auto renderNested = [&](const char* object) {
        // The copy ends at the object's end, so the nested call's member lookups and any "json"
        // payload it writes cover only this object.
        const Span span = spanOf(object);
        qvhtl::BasicString copy;
        copy.assign(span.first, span.last, failure);
        if (failure.isError()) return;
        const std::int32_t nestedCode = qverr::json::getInt32(qverr::json::findMember(copy.c_str(), "code"), 0);
        translateErrStatusToFormattedText(session, sections, types, formatter, depth + 1, nestedCode, copy.c_str(),
                                          language, nestedFlags, out, failure);
    };

    // nested_error may be one object or an array of objects; any other kind raises
    // invalidParameter.
    if (value.kind == qverr::json::kKindObject) {
        renderNested(value.start);
    } else if (value.kind == qverr::json::kKindArray) {
        for (const char* e = qverr::json::firstElement(value.start); e != nullptr;) {
            qverr::json::Value element;
            const char* after = qverr::json::parseValue(e, &element);
            // A non-object element stops the loop; blocks already rendered for earlier elements
            // stay in `out`.
            if (element.kind != qverr::json::kKindObject) {
                if (failure.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) {
                    detail::PayloadWriter(failure)
                        .beginObject("qvxlator_debug")
                        .string("translateErrStatusToFormattedText",
                                "nested_error contains invalid json type on one of the element")
                        .string("json", payload)
                        .int32("invalid json_type", element.kind)
                        .endObject();
                }
                return;
            }
            renderNested(element.start);
            e = qverr::json::nextElement(after);
        }
    } else if (failure.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) {
        detail::PayloadWriter(failure)
            .beginObject("qvxlator_debug")
            .string("translateErrStatusToFormattedText", "nested_error contains invalid json type")
            .string("json", payload)
            .int32("jsonz_type", value.kind)
            .endObject();
    }
}

// Nothing is rendered for code 0. Afterwards the trailing line ends of the whole output are
// trimmed into a separate status whose failures are ignored, which drops the last block's blank
// line.
void renderStatus(Session* session, const Sections& sections, const TypeFormat* types, NestedFormatter& formatter,
                  const qverr::Status& status, std::int32_t language, std::uint32_t flags, qvhtl::BasicString& out,
                  qverr::Status& failure) {
    if (status.code == 0 || failure.isError()) return;
    translateErrStatusToFormattedText(session, sections, types, formatter, 0, status.code, status.text, language,
                                      flags, out, failure);
    qverr::Status trimStatus;
    out.trimLineEnds(trimStatus);
}

void translateErrStatusToRawText(Session* session, const qverr::Status& status, std::int32_t language,
                                 std::uint32_t flags, qvhtl::BasicString& out, qverr::Status& failure) {
    // The tables are built once and shared by every call.
    static const Sections sections = {nullptr, "\n", nullptr, "\n", nullptr, nullptr};
    // The first row leaves elaboration items without decoration texts; the null-named row is the
    // fallback format for every other type.
    static const TypeFormat types[] = {
        {"elaboration", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
        {nullptr, {"\n", nullptr, nullptr, ": ", nullptr, nullptr, nullptr, nullptr, ", "}},
    };
    RawTextFormatter formatter;
    renderStatus(session, sections, types, formatter, status, language, flags, out, failure);
}

}  // namespace json1
}  // namespace qvxlator
