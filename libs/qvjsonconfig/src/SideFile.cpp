#include <qvjsonconfig/afaWrappers/SideFile.h>

#include <algorithm>
#include <cstring>

namespace qvjsonconfig {
namespace sidefile {

namespace {

constexpr char kMagic[8] = {'q', 'v', 's', 'a', 'v', 'e', '2', '\n'};
constexpr std::size_t kGenerationAt = 8;
constexpr std::size_t kInodeAt = 16;
constexpr std::size_t kOldLengthAt = 24;
constexpr std::size_t kNewLengthAt = 32;
constexpr std::size_t kChecksumAt = 40;

// A fast checksum, word by word; continues from `seed`.
std::uint64_t checksum(std::uint64_t seed, const char* data, std::size_t length) noexcept {
    std::uint64_t sum = seed ^ (0x9E3779B97F4A7C15ull * (length + 1));
    std::size_t done = 0;
    for (; done + 8 <= length; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + done, 8);
        sum = (sum ^ word) * 0xFF51AFD7ED558CCDull;
        sum ^= sum >> 32;
    }
    std::uint64_t tail = 0;
    if (done < length) std::memcpy(&tail, data + done, length - done);
    sum = (sum ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return sum ^ (sum >> 29);
}

// The end of the piece that starts at `offset`: the next multiple of the
// piece size, the old length or the new length, whichever comes first. A
// rewrite cut at any write call or at the truncation so leaves every piece
// whole old or whole new.
std::size_t pieceEnd(std::size_t offset, std::size_t oldLength, std::size_t newLength) noexcept {
    std::size_t end = (offset / kPiece + 1) * kPiece;
    if (oldLength > offset) end = std::min(end, oldLength);
    if (newLength > offset) end = std::min(end, newLength);
    return end;
}

std::uint64_t fieldAt(const char* side, std::size_t at) noexcept {
    std::uint64_t value;
    std::memcpy(&value, side + at, sizeof value);
    return value;
}

std::uint64_t fieldAt(const std::string& side, std::size_t at) noexcept { return fieldAt(side.data(), at); }

void putField(std::string& side, std::size_t at, std::uint64_t value) noexcept {
    std::memcpy(&side[at], &value, sizeof value);
}

std::uint64_t sideChecksum(const std::string& side) noexcept {
    return checksum(checksum(0, side.data(), kChecksumAt), side.data() + kHeaderSize,
                    side.size() - kHeaderSize);
}

bool allZeros(const char* begin, const char* end) noexcept {
    return std::all_of(begin, end, [](char c) { return c == '\0'; });
}

}  // namespace

FileId idOf(const struct stat& file, std::uint64_t generation) noexcept {
    return FileId{generation, static_cast<std::uint64_t>(file.st_ino)};
}

bool sameFile(FileId named, FileId actual) noexcept {
    return named.inode == actual.inode &&
           (named.generation == 0 || actual.generation == 0 || named.generation == actual.generation);
}

std::string compose(FileId file, const std::string& old, const char* text, std::size_t length) {
    std::string side(kHeaderSize, '\0');
    side.reserve(kHeaderSize + (old.size() / kPiece + 2) * 8 + length);
    std::memcpy(&side[0], kMagic, sizeof kMagic);
    putField(side, kGenerationAt, file.generation);
    putField(side, kInodeAt, file.inode);
    putField(side, kOldLengthAt, old.size());
    putField(side, kNewLengthAt, length);
    for (std::size_t offset = 0; offset < old.size();) {
        const std::size_t end = pieceEnd(offset, old.size(), length);
        const std::uint64_t sum = checksum(0, old.data() + offset, end - offset);
        side.append(reinterpret_cast<const char*>(&sum), sizeof sum);
        offset = end;
    }
    side.append(text, length);
    putField(side, kChecksumAt, sideChecksum(side));
    return side;
}

namespace {

// What `headerDefect` says; `pieces` then holds the number of pieces of the
// old text.
const char* checkHeader(const char* header, std::size_t available, std::uint64_t size,
                        std::size_t& pieces) noexcept {
    if (available < kHeaderSize || size < kHeaderSize) return "it is shorter than a side file's header";
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return "it is not a side file";
    const std::uint64_t oldLength = fieldAt(header, kOldLengthAt);
    const std::uint64_t length = fieldAt(header, kNewLengthAt);
    // Bounded first, so that no sum below overflows.
    if (length > size || oldLength / kPiece > size / 8) return "its length does not match its header";
    // Counted, not walked, since the size may be that of any large file: a
    // piece ends at every multiple of the piece size below the old length,
    // at the old length, and at a new length that cuts a piece short.
    pieces = static_cast<std::size_t>((oldLength + kPiece - 1) / kPiece);
    if (length > 0 && length < oldLength && length % kPiece != 0) ++pieces;
    if (kHeaderSize + pieces * 8 + length != size) return "its length does not match its header";
    return nullptr;
}

}  // namespace

const char* headerDefect(const char* header, std::size_t available, std::uint64_t size) noexcept {
    std::size_t pieces = 0;
    return checkHeader(header, available, size, pieces);
}

const char* defect(const std::string& side, View& view) noexcept {
    std::size_t pieces = 0;
    if (const char* why = checkHeader(side.data(), side.size(), side.size(), pieces)) return why;
    const std::uint64_t oldLength = fieldAt(side, kOldLengthAt);
    const std::uint64_t length = fieldAt(side, kNewLengthAt);
    if (sideChecksum(side) != fieldAt(side, kChecksumAt)) return "its checksum does not match its content";
    view.file.generation = fieldAt(side, kGenerationAt);
    view.file.inode = fieldAt(side, kInodeAt);
    view.oldLength = oldLength;
    view.sums = side.data() + kHeaderSize;
    view.text = view.sums + pieces * 8;
    view.length = length;
    return nullptr;
}

State judge(const char* current, std::size_t size, const View& view) noexcept {
    const std::size_t oldLength = view.oldLength;
    const std::size_t newLength = view.length;
    if (size == newLength && (newLength == 0 || std::memcmp(current, view.text, newLength) == 0))
        return State::kFinished;
    if (size < std::min(oldLength, newLength) || size > std::max(oldLength, newLength))
        return State::kChanged;
    bool wholeOld = size == oldLength;
    std::size_t piece = 0;
    for (std::size_t offset = 0; offset < size; ++piece) {
        const std::size_t end = pieceEnd(offset, oldLength, newLength);
        const std::size_t bytes = std::min(end, size) - offset;
        const char* here = current + offset;
        bool known = false;
        if (offset < oldLength) {
            std::uint64_t sum;
            std::memcpy(&sum, view.sums + piece * 8, sizeof sum);
            known = end <= size && checksum(0, here, bytes) == sum;
        } else {
            // Beyond the old length: the new text up to some point, then the
            // zeros of the reserved room (either may be all of the piece).
            wholeOld = false;
            const std::size_t available = newLength > offset ? std::min(bytes, newLength - offset) : 0;
            const char* text = view.text + offset;
            const std::size_t same =
                static_cast<std::size_t>(std::mismatch(here, here + available, text).first - here);
            known = allZeros(here + same, here + bytes);
        }
        if (!known) {
            wholeOld = false;
            known = offset + bytes <= newLength && std::memcmp(here, view.text + offset, bytes) == 0;
        }
        if (!known) return State::kChanged;
        offset = end;
    }
    return wholeOld ? State::kUntouched : State::kInterrupted;
}

Access accessOf(const struct stat& file, bool acl) noexcept {
    return Access{file.st_uid, file.st_gid, static_cast<mode_t>(file.st_mode & 07777), acl};
}

bool mayWriteFile(uid_t user, bool member, const Access& file) noexcept {
    // The owner may always give itself the right (chmod); root needs none.
    if (user == 0 || user == file.owner) return true;
    if (file.acl) return false;
    // As the system checks: the group bits decide for a member, whatever
    // the other bits say.
    return member ? (file.mode & S_IWGRP) != 0 : (file.mode & S_IWOTH) != 0;
}

bool membershipMatters(uid_t user, const Access& file) noexcept {
    if (user == 0 || user == file.owner || file.acl) return false;
    return ((file.mode & S_IWGRP) != 0) != ((file.mode & S_IWOTH) != 0);
}

namespace {

// Everyone may write a file of this access: members and others alike.
bool everyoneMayWrite(const Access& file) noexcept {
    return !file.acl && (file.mode & S_IWGRP) != 0 && (file.mode & S_IWOTH) != 0;
}

}  // namespace

bool onlyFileWritersMayWrite(const Access& side, const Access& file) noexcept {
    if (side.acl) return false;
    if ((side.mode & S_IWOTH) != 0 && !everyoneMayWrite(file)) return false;
    const bool groupOfFileWrites = !file.acl && side.group == file.group && (file.mode & S_IWGRP) != 0;
    return (side.mode & S_IWGRP) == 0 || groupOfFileWrites || everyoneMayWrite(file);
}

namespace {

// Everyone but the file's owner may read a file of this access: members and
// others alike.
bool everyoneMayRead(const Access& file) noexcept {
    return !file.acl && (file.mode & S_IRGRP) != 0 && (file.mode & S_IROTH) != 0;
}

}  // namespace

bool onlyFileReadersMayRead(const Access& side, const Access& file) noexcept {
    if (side.acl) return false;
    if ((side.mode & (S_IRGRP | S_IROTH)) == 0) return true;
    if (everyoneMayRead(file)) return true;
    if (file.acl || side.group != file.group) return false;
    // The same group: its members and the others each get what the file
    // gives them.
    return ((side.mode & S_IRGRP) == 0 || (file.mode & S_IRGRP) != 0) &&
           ((side.mode & S_IROTH) == 0 || (file.mode & S_IROTH) != 0);
}

mode_t sideFileMode(const Access& file, bool hasFileGroup) noexcept {
    // Under an ACL the group bits are its mask, not the group's right.
    if (file.acl) return S_IRUSR | S_IWUSR;
    mode_t mode = S_IRUSR | S_IWUSR;
    if (everyoneMayRead(file))
        mode |= S_IRGRP | S_IROTH;
    else if (hasFileGroup)
        mode |= file.mode & (S_IRGRP | S_IROTH);
    if (everyoneMayWrite(file)) return mode | S_IWGRP | S_IWOTH;
    if (hasFileGroup && (file.mode & S_IWGRP) != 0) mode |= S_IWGRP;
    return mode;
}

Action decide(const Found& found) noexcept {
    using Kind = Found::Kind;
    using Content = Found::Content;
    switch (found.kind) {
        case Kind::kNothing:
            return Action::kNone;
        case Kind::kDirectory:
        case Kind::kTheFile:
        case Kind::kUnseen:
            // Nothing to judge and nothing to write through: saves go in
            // place, as they would without side files.
            return Action::kLeave;
        case Kind::kOther:
            return found.removable ? Action::kRemove : Action::kLeave;
        case Kind::kRegular:
            break;
    }
    // Of a user who could not have written the file: never copied into it,
    // and left for its owner or an administrator.
    if (!found.trusted) return Action::kLeave;
    switch (found.content) {
        case Content::kUnread:
            // Maybe an interrupted save, which a user who can read it
            // restores; never removed unseen. With other names it may be
            // any file of the owner's that someone linked here.
            return found.linked ? Action::kLeave : Action::kRefuse;
        case Content::kInterrupted:
            // Only a rewrite cut short leaves such a file: the save was
            // never acknowledged, and no later save has run since.
            return Action::kApply;
        case Content::kChanged:
        case Content::kFinished:
        case Content::kUntouched:
            // Stale: what the file holds is a save that stands, or one that
            // never began; either is kept. Emptied first where this user may
            // write it, so that a copy under another name holds nothing
            // either. Where that failed only for now, its name is what lets
            // the next lock try again: removed, it would leave those copies
            // whole for good.
            if (found.wholeSaveOfTheFile()) {
                if (found.emptyingFailed) return Action::kLeave;
                if (found.writable) return Action::kEmpty;
            }
            break;
        case Content::kEmpty:
        case Content::kForeign:
        case Content::kAnotherFiles:
            break;
    }
    if (found.removable) return Action::kRemove;
    if (!found.linked && found.writable) return Action::kEmptyAndReuse;
    return Action::kLeave;
}

}  // namespace sidefile
}  // namespace qvjsonconfig
