#include <qvsdbg/qvsdbg.h>

#include <cstdio>
#include <cstring>

namespace {

// The one component of this system; the prefix shows it right-aligned.
constexpr const char kComponent[] = "qvorvelvudeviexpert";
constexpr std::size_t kLineSize = 512;
// Ends a message that was cut to fit the line.
constexpr char kCutMarker[] = "... [cut]";

void writeToStandardError(const char* line) { std::fputs(line, stderr); }

qvsdbg_Settings gSettings = {0x1000, &std::vsnprintf, &writeToStandardError, 10, 32, 4};

// Copies `source` into [position, end), always NUL-terminated; returns the
// position of the NUL, where the next piece continues. With no space at all
// the byte before `position` takes the NUL.
char* boundedCopy(char* position, char* end, const char* source) {
    if (position >= end) {
        position[-1] = '\0';
        return position - 1;
    }
    while (*source != '\0' && position < end - 1) *position++ = *source++;
    *position = '\0';
    return position;
}

// `text` right-aligned in `width` columns: padded on the left, or cut on
// the left so that its last `width` characters remain.
char* alignedField(char* position, char* end, const char* text, int width, char pad) {
    char field[kLineSize];
    const std::size_t w = width < 0 ? 0 : (static_cast<std::size_t>(width) < kLineSize ? width : kLineSize - 1);
    const std::size_t length = std::strlen(text);
    if (length >= w) {
        std::memcpy(field, text + (length - w), w);
    } else {
        std::memset(field, pad, w - length);
        std::memcpy(field + (w - length), text, length);
    }
    field[w] = '\0';
    return boundedCopy(position, end, field);
}

}  // namespace

extern "C" {

qvsdbg_Settings* qvsdbg_settings(void) { return &gSettings; }

int qvsdbg_vformat(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0) return 0;
    if (format == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    return gSettings.format(buffer, size, format, args);
}

void qvsdbg_vprintMessage(int32_t level, const qvsdbg_CallSite* site, const char* format, va_list args) {
    if (level < gSettings.threshold) return;
    const char* file = site != nullptr && site->file != nullptr ? site->file : "";
    const char* suffix = site != nullptr && site->suffix != nullptr ? site->suffix : "";
    // Line 0 (and anything not positive) prints as zeros only.
    char lineText[16] = "";
    if (site != nullptr && site->line > 0) std::snprintf(lineText, sizeof lineText, "%d", site->line);

    char line[kLineSize];
    char* const end = line + kLineSize;
    char* p = boundedCopy(line, end, "[");
    p = alignedField(p, end, kComponent, gSettings.componentWidth, ' ');
    p = boundedCopy(p, end, "|");
    p = alignedField(p, end, file, gSettings.fileWidth, ' ');
    p = boundedCopy(p, end, "|");
    p = alignedField(p, end, lineText, gSettings.lineWidth, '0');
    p = boundedCopy(p, end, "] ");
    const std::size_t room = static_cast<std::size_t>(end - p);
    const int formatted = qvsdbg_vformat(p, room, format, args);

    // Keep room for the suffix, cutting the message when the line is too
    // long; a cut message ends with the marker, so that a reader knows the
    // rest is missing rather than taking the line for whole.
    const std::size_t suffixLength = std::strlen(suffix);
    const std::size_t limit = suffixLength < kLineSize - 1 ? kLineSize - 1 - suffixLength : 0;
    const bool cut = (formatted >= 0 && static_cast<std::size_t>(formatted) >= room) || std::strlen(line) > limit;
    if (cut) {
        const std::size_t markerLength = sizeof kCutMarker - 1;
        const std::size_t prefixLength = static_cast<std::size_t>(p - line);
        const std::size_t markerAt = limit >= prefixLength + markerLength ? limit - markerLength : prefixLength;
        line[markerAt] = '\0';
        boundedCopy(line + markerAt, line + limit + 1, kCutMarker);
    }
    line[limit] = '\0';
    boundedCopy(line + std::strlen(line), end, suffix);
    gSettings.output(line);
}

void qvsdbg_printMessage(int32_t level, const qvsdbg_CallSite* site, const char* format, ...) {
    if (level < gSettings.threshold) return;
    va_list args;
    va_start(args, format);
    qvsdbg_vprintMessage(level, site, format, args);
    va_end(args);
}

void qvsdbg_printf(const char* format, ...) {
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    qvsdbg_vformat(text, sizeof text, format, args);
    va_end(args);
    text[kLineSize - 1] = '\0';
    gSettings.output(text);
}

}  // extern "C"
