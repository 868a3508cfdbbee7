#include "text/text_store_builder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace quillorn {
namespace {

// Past this much text the break index is sized from the breaks seen so far.
constexpr std::size_t EnoughToEstimate = 64 * 1024;
// The break index sized for the rest of the text: an eighth more breaks than the start's rate
// gives, and a few more still, so that a rest a little denser than the start, or a start with
// next to no breaks, does not make the index grow (and be copied) once more.
constexpr double BreakRateMargin = 1.125;
constexpr std::size_t ExtraBreaks = 64;

std::size_t Checked(std::uint64_t n) {
    if (n > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    return static_cast<std::size_t>(n);
}

} // namespace

TextStoreBuilder::TextStoreBuilder(const BlockMemory& memory) : store_(memory) {}

void TextStoreBuilder::Expect(std::uint64_t fileBytes) {
    expected_ = fileBytes;
    // Most sweeps are UTF-8, a text byte at most for each byte of the file; a UTF-16 one gets
    // more room at its second chunk, before much of it is written.
    store_.loaded.reserve(Checked(fileBytes));
}

char* TextStoreBuilder::Room(std::size_t n) {
    PodArray<char>& text = store_.loaded;
    const std::size_t need = decoder_.MaxOutput(n);
    std::uint64_t want = std::uint64_t{text.size()} + need;
    // Once the first bytes have told the encoding: room for all the file announced. Until then
    // MaxTextSize allows for UTF-16, half as much again as a UTF-8 file needs.
    if (decoder_.EncodingKnown())
        want = std::max(want, decoder_.MaxTextSize(expected_));
    if (want > text.capacity()) {
        // A file that grows while it is read gets more room a step at a time.
        if (text.size() + need > text.capacity())
            want = std::max<std::uint64_t>(want, text.capacity() + text.capacity() / 2);
        text.reserve(Checked(want));
    }
    return text.Room(need);
}

void TextStoreBuilder::Written(char* end) {
    PodArray<char>& text = store_.loaded;
    const std::size_t old = text.size();
    text.Commit(static_cast<std::size_t>(end - (text.data() + old)));
    store_.IndexFrom(old);
    if (!indexSized_ && text.size() >= EnoughToEstimate) {
        // The indexes sized once, for the whole text as far as its start tells, so that they
        // are not copied as they grow.
        indexSized_ = true;
        const double whole =
            std::max<double>(static_cast<double>(decoder_.MaxTextSize(expected_)), text.size());
        const double breaks = static_cast<double>(store_.breaks.Count()) * whole / text.size();
        store_.breaks.Reserve(static_cast<std::size_t>(breaks * BreakRateMargin) + ExtraBreaks);
        store_.checkpoints.reserve(static_cast<std::size_t>(whole) / CheckpointSpan + 2);
    }
}

bool TextStoreBuilder::Add(std::string_view fileBytes) {
    if (decoder_.Ended())
        return false;
    char* const out = Room(fileBytes.size());
    char* const end = decoder_.Decode(fileBytes, out);
    Written(end);
    return !decoder_.Ended();
}

TextStore TextStoreBuilder::Finish() {
    Written(decoder_.Finish(Room(0)));
    // A text cut short by a zero character should not keep the whole file's memory.
    store_.loaded.ShrinkWhenHalfEmpty();
    store_.breaks.ShrinkWhenHalfEmpty();
    store_.checkpoints.ShrinkWhenHalfEmpty();
    return std::move(store_);
}

} // namespace quillorn
