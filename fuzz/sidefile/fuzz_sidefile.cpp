// The side file of an interrupted configuration save, as the next lock
// finds it.
//
// The input describes a save (old and new text), the file as a crash left
// it (piece by piece: old text, new text, zeros of reserved room, or bytes
// of neither, then cut anywhere), damage to the side file (bytes changed,
// the side file cut), and a step of the restore that fails with EIO, after
// which another holder locks the file. The side file is built with the
// file's real inode, so that undamaged it belongs to the file.
//
// Checked: the judgement restores only what it may (a restored file is the
// new text, an untouched one the old text), and every state a restore
// passes through is restored again; through the file, whatever the failed
// step, the next holder sees exactly the file's earlier text or exactly
// the new text, and no side file is left behind.
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvsdbg/qvsdbg.h>
#include <support/FuzzScratch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace {

namespace sidefile = qvjsonconfig::sidefile;
using fuzzsupport::check;
using qvjsonconfig::testing::FileStep;

// Reads the input front to back; past its end every value is 0.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Texts whose pieces differ from each other; the same seed gives the same
// text, so that old and new may share pieces.
std::string textOf(std::size_t length, std::uint8_t seed) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('!' + (i * 31 + seed + i / 512) % 90);
    return text;
}

// The pieces a rewrite keeps whole: cut at multiples of 512 and at both
// lengths.
std::size_t pieceEnd(std::size_t offset, std::size_t oldLength, std::size_t newLength) {
    std::size_t end = (offset / sidefile::kPiece + 1) * sidefile::kPiece;
    if (oldLength > offset) end = std::min(end, oldLength);
    if (newLength > offset) end = std::min(end, newLength);
    return end;
}

// The file as a crash left it: one source per piece, then cut.
std::string currentOf(Input& in, const std::string& old, const std::string& text) {
    const std::size_t longest = std::max(old.size(), text.size());
    std::string current;
    for (std::size_t offset = 0; offset < longest;) {
        const std::size_t end = pieceEnd(offset, old.size(), text.size());
        const std::uint8_t source = in.byte() % 4;
        const std::string* from = source == 0 ? &old : source == 1 ? &text : nullptr;
        if (from != nullptr && from->size() < end) break;  // that text ends before this piece
        for (std::size_t i = offset; i < end; ++i) {
            current += from != nullptr ? (*from)[i] : source == 2 ? '\0' : static_cast<char>(0x5A ^ i);
        }
        offset = end;
    }
    const std::uint16_t cut = in.word();
    if (cut != 0xFFFF && cut < current.size()) current.resize(cut);
    return current;
}

// A restore writes the new length first (zeros), then whole pieces of the
// new text from the start, then truncates: each state it passes through
// must be restored again.
void checkRestoreStates(const sidefile::View& view, const std::string& current) {
    std::string file = current;
    const std::string text(view.text, view.length);
    if (file.size() < text.size()) file.resize(text.size(), '\0');
    check(sidefile::judge(file, view) != sidefile::State::kChanged,
          "the room a restore reserved is not restored");
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t bytes = std::min(sidefile::kPiece, text.size() - done);
        file.replace(done, bytes, text, done, bytes);
        done += bytes;
        check(sidefile::judge(file, view) != sidefile::State::kChanged,
              "a restore cut short is not restored");
    }
    file.resize(text.size());
    check(sidefile::judge(file, view) == sidefile::State::kFinished, "a whole restore is not finished");
}

// Fails the step whose number (from 1) it holds with EIO.
int failAtStep(FileStep, void* context) {
    int& remaining = *static_cast<int*>(context);
    return --remaining == 0 ? EIO : 0;
}

std::string gPath;

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvsdbg_settings()->threshold = INT32_MAX;
    gPath = fuzzsupport::scratchDirectory("fuzz_sidefile") + "/qvorvel.config";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const int failingStep = in.byte() % 16;
    const std::string old = textOf(in.word() % 9000, in.byte());
    const std::string text = textOf(in.word() % 9000, in.byte());
    const std::string current = currentOf(in, old, text);

    fuzzsupport::writeFile(gPath, current.data(), current.size());
    struct stat file;
    check(::stat(gPath.c_str(), &file) == 0, "the scratch file is gone");
    std::string side = sidefile::compose(sidefile::idOf(file), old, text.data(), text.size());
    for (std::uint8_t changes = in.byte() % 8; changes > 0; --changes) {
        const std::size_t at = in.word() % side.size();
        side[at] = static_cast<char>(side[at] ^ in.byte());
    }
    const std::uint16_t sideCut = in.word();
    if (sideCut != 0xFFFF && sideCut < side.size()) side.resize(sideCut);

    // The judgement alone.
    sidefile::View view;
    const bool whole = sidefile::defect(side, view) == nullptr;
    const bool ours = whole && sidefile::sameFile(view.file, sidefile::idOf(file));
    const sidefile::State state = ours ? sidefile::judge(current, view) : sidefile::State::kChanged;
    if (state == sidefile::State::kFinished)
        check(current == std::string(view.text, view.length), "finished");
    if (state == sidefile::State::kUntouched) check(current.size() == view.oldLength, "untouched");
    if (state != sidefile::State::kChanged) checkRestoreStates(view, current);
    const std::string restored = ours ? std::string(view.text, view.length) : std::string();

    // Through the file: a holder whose restore fails at one step, then
    // another holder.
    fuzzsupport::writeFile(gPath + ".saving", side.data(), side.size());
    int remaining = failingStep;
    if (failingStep != 0) qvjsonconfig::testing::setFileStepHook(failAtStep, &remaining);
    try {
        LockableFile first(gPath.c_str(), false);
        first.lock();
        first.unlock();
    } catch (const std::exception&) {
        check(failingStep != 0, "a restore failed without a failing step");
    }
    qvjsonconfig::testing::setFileStepHook(nullptr, nullptr);
    std::string seen;
    {
        LockableFile next(gPath.c_str(), false);
        next.lock();
        next.read(seen);
        next.unlock();
    }
    check(seen == current || (ours && seen == restored),
          "the file is neither its earlier text nor the new one");
    if (state == sidefile::State::kChanged) check(seen == current, "a changed file was overwritten");
    if (failingStep == 0 && state != sidefile::State::kChanged)
        check(seen == restored, "a restore did not happen");
    check(!exists(gPath + ".saving"), "a side file was left behind");
    check(!exists(gPath + ".saving.part"), "a part side file was left behind");
    return 0;
}
