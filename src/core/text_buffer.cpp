// A piece table: the text handed to Assign stays where it is, typed text goes to an append-only
// buffer, and the document is a list of pieces of those two. Each stored buffer indexes its own
// '\n' bytes and keeps UTF-16 counts every few hundred bytes, so a piece's break count and UTF-16
// length cost two binary searches and a short scan. Prefix sums over the pieces (pieces number
// about the edits, not the text) turn every position question into binary searches.

#include "core/text_buffer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace quillorn {

namespace {

// UTF-16 checkpoints sit this many bytes apart, so a count is one checkpoint plus a short scan.
constexpr std::size_t CheckpointSpan = 1024;

bool IsContinuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// UTF-16 units of a run of bytes, counted the way Utf16Size describes. Written as one flat loop
// over small blocks so that the compiler vectorises it.
std::size_t CountUtf16(const char* p, std::size_t n) noexcept {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::size_t total = 0;
    while (n > 0) {
        const std::size_t block = std::min<std::size_t>(n, 4096);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < block; ++i) {
            sum += static_cast<std::uint32_t>((u[i] & 0xC0u) != 0x80u) +
                   static_cast<std::uint32_t>(u[i] >= 0xF0u);
        }
        total += sum;
        u += block;
        n -= block;
    }
    return total;
}

// Positions of the '\n' bytes of one stored buffer, ascending. Four bytes an entry while the
// buffer is under 4 GiB, eight beyond.
class BreakIndex {
public:
    std::size_t Count() const noexcept { return wide_ ? wideAt_.size() : narrowAt_.size(); }
    std::size_t operator[](std::size_t i) const noexcept {
        return wide_ ? static_cast<std::size_t>(wideAt_[i]) : std::size_t{narrowAt_[i]};
    }
    // Number of breaks before byte `pos`.
    std::size_t Rank(std::size_t pos) const noexcept {
        if (wide_) {
            const auto at =
                std::lower_bound(wideAt_.begin(), wideAt_.end(), static_cast<std::uint64_t>(pos));
            return static_cast<std::size_t>(at - wideAt_.begin());
        }
        if (pos > std::numeric_limits<std::uint32_t>::max()) {
            return narrowAt_.size();
        }
        const auto at =
            std::lower_bound(narrowAt_.begin(), narrowAt_.end(), static_cast<std::uint32_t>(pos));
        return static_cast<std::size_t>(at - narrowAt_.begin());
    }
    void Add(std::size_t pos) {
        if (!wide_ && pos > std::numeric_limits<std::uint32_t>::max()) {
            wideAt_.assign(narrowAt_.begin(), narrowAt_.end());
            std::vector<std::uint32_t>().swap(narrowAt_);
            wide_ = true;
        }
        if (wide_) {
            wideAt_.push_back(static_cast<std::uint64_t>(pos));
        } else {
            narrowAt_.push_back(static_cast<std::uint32_t>(pos));
        }
    }
    // Room for `count` breaks in a text of `size` bytes, in the narrow form when it fits.
    void Reserve(std::size_t count, std::size_t size) {
        if (size > std::numeric_limits<std::uint32_t>::max()) {
            wide_ = true;
            wideAt_.reserve(count);
        } else {
            narrowAt_.reserve(count);
        }
    }
    // The narrow entries, or null in the wide form.
    const std::uint32_t* Narrow() const noexcept { return wide_ ? nullptr : narrowAt_.data(); }
    // Room for exactly `count` narrow entries, to be written in place; null in the wide form.
    std::uint32_t* SizeNarrow(std::size_t count) {
        if (wide_)
            return nullptr;
        narrowAt_.resize(count);
        return narrowAt_.data();
    }

private:
    std::vector<std::uint32_t> narrowAt_;
    std::vector<std::uint64_t> wideAt_;
    bool wide_ = false;
};

// One stored buffer with its indexes.
struct Store {
    std::string text;
    BreakIndex breaks;
    // UTF-16 units in [0, k * CheckpointSpan), for every k * CheckpointSpan <= text.size().
    std::vector<std::size_t> checkpoints{0};
    std::size_t utf16Total = 0;

    // UTF-16 units in [0, pos).
    std::size_t Utf16Before(std::size_t pos) const noexcept {
        const std::size_t k = pos / CheckpointSpan;
        const std::size_t from = k * CheckpointSpan;
        return checkpoints[k] + CountUtf16(text.data() + from, pos - from);
    }

    // The smallest pos with Utf16Before(pos) >= units, given that one exists in the text and
    // that Utf16Before(low) == lowUnits < units.
    std::size_t PosOfUnits(std::size_t units, std::size_t low, std::size_t lowUnits) const {
        // The last checkpoint below the target: the answer lies past it, within one span.
        const auto after = std::lower_bound(checkpoints.begin(), checkpoints.end(), units);
        const std::size_t k = static_cast<std::size_t>(after - checkpoints.begin()) - 1;
        std::size_t pos = k * CheckpointSpan;
        std::size_t count = checkpoints[k];
        if (pos < low) {
            pos = low;
            count = lowUnits;
        }
        const auto* u = reinterpret_cast<const unsigned char*>(text.data());
        while (count < units) {
            count += static_cast<std::size_t>((u[pos] & 0xC0u) != 0x80u) +
                     static_cast<std::size_t>(u[pos] >= 0xF0u);
            ++pos;
        }
        return pos;
    }

    // Indexes the whole text: a counting pass that also sets the checkpoints, then one that
    // records the breaks into an index of exactly the right size. Growing the index instead
    // would touch fresh memory several times over, which costs more than the second pass.
    void IndexAll() {
        breaks = BreakIndex();
        checkpoints.assign(1, 0);
        checkpoints.reserve(text.size() / CheckpointSpan + 1);
        utf16Total = 0;
        const auto* u = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t breakCount = 0;
        for (std::size_t from = 0; from < text.size(); from += CheckpointSpan) {
            const std::size_t n = std::min(CheckpointSpan, text.size() - from);
            std::uint32_t units = 0;
            std::uint32_t lineBreaks = 0;
            for (std::size_t i = from; i < from + n; ++i) {
                units += static_cast<std::uint32_t>((u[i] & 0xC0u) != 0x80u) +
                         static_cast<std::uint32_t>(u[i] >= 0xF0u);
                lineBreaks += static_cast<std::uint32_t>(u[i] == '\n');
            }
            utf16Total += units;
            breakCount += lineBreaks;
            if (n == CheckpointSpan) {
                checkpoints.push_back(utf16Total);
            }
        }
        breaks.Reserve(breakCount, text.size());
        const char* const base = text.data();
        if (std::uint32_t* out = breaks.SizeNarrow(breakCount)) {
            // Eight bytes at a time, the breaks among them found by bit tricks: lines are short,
            // so a call to memchr per line would cost more than the scan itself.
            constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
            constexpr std::uint64_t newlines = 0x0A0A0A0A0A0A0A0Au;
            std::size_t i = 0;
            const std::size_t size = text.size();
            for (; i + 8 <= size; i += 8) {
                // The first byte in the lowest bits, whatever the machine's byte order.
                std::uint64_t w = 0;
                if constexpr (std::endian::native == std::endian::little) {
                    std::memcpy(&w, base + i, 8);
                } else {
                    for (std::size_t b = 8; b-- > 0;)
                        w = (w << 8) | static_cast<unsigned char>(base[i + b]);
                }
                const std::uint64_t x = w ^ newlines;
                // The high bit of each byte that is zero in x, exactly (no borrow between bytes).
                std::uint64_t hits = ~(((x & low7) + low7) | x | low7);
                while (hits != 0) {
                    *out++ = static_cast<std::uint32_t>(
                        i + static_cast<std::size_t>(std::countr_zero(hits) / 8));
                    hits &= hits - 1;
                }
            }
            for (; i < size; ++i) {
                if (base[i] == '\n')
                    *out++ = static_cast<std::uint32_t>(i);
            }
            return;
        }
        const char* p = base;
        const char* const end = base + text.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            const char* at = static_cast<const char*>(hit);
            breaks.Add(static_cast<std::size_t>(at - base));
            p = at + 1;
        }
    }

    // Appends bytes and extends the indexes over them.
    void Append(std::string_view bytes) {
        const std::size_t old = text.size();
        text.append(bytes);
        const char* const base = text.data();
        const char* p = base + old;
        const char* const end = base + text.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            const char* at = static_cast<const char*>(hit);
            breaks.Add(static_cast<std::size_t>(at - base));
            p = at + 1;
        }
        // Checkpoints for every span boundary the new bytes reach.
        std::size_t done = old;
        std::size_t boundary = (old / CheckpointSpan + 1) * CheckpointSpan;
        while (boundary <= text.size()) {
            utf16Total += CountUtf16(text.data() + done, boundary - done);
            checkpoints.push_back(utf16Total);
            done = boundary;
            boundary += CheckpointSpan;
        }
        utf16Total += CountUtf16(text.data() + done, text.size() - done);
    }

    void Reset() {
        std::string().swap(text);
        breaks = BreakIndex();
        checkpoints.assign(1, 0);
        checkpoints.shrink_to_fit();
        utf16Total = 0;
    }
};

constexpr std::uint8_t OriginalStore = 0;
constexpr std::uint8_t AddedStore = 1;

struct Piece {
    std::size_t start = 0;       // in its store
    std::size_t length = 0;      // bytes, never 0
    std::size_t firstBreak = 0;  // rank of start in its store's break index
    std::size_t breaks = 0;      // '\n' bytes in the piece
    std::size_t utf16Before = 0; // the store's UTF-16 units before start
    std::size_t utf16 = 0;       // UTF-16 units in the piece
    std::uint8_t store = OriginalStore;
};

} // namespace

struct TextBuffer::Impl {
    Store stores[2];
    std::vector<Piece> pieces;
    // Totals over pieces [0, p), for p = 0..pieces.size().
    std::vector<std::size_t> bytesBefore{0};
    std::vector<std::size_t> breaksBefore{0};
    std::vector<std::size_t> utf16Before{0};
    // The rows that lie whole in the piece Line() last read from, so that reading in order
    // finds them without a search: row j, for j - first < count, ends at store offset
    // ends[j + shift] and starts after ends[j + shift - 1] (unsigned arithmetic throughout).
    struct RowsInPiece {
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t shift = 0;
        const std::uint32_t* ends = nullptr;
        const char* data = nullptr;
    };
    mutable RowsInPiece lastRows;
    mutable std::string scratch;

    std::size_t Size() const noexcept { return bytesBefore.back(); }
    std::size_t Breaks() const noexcept { return breaksBefore.back(); }
    const char* Data(const Piece& piece) const noexcept {
        return stores[piece.store].text.data() + piece.start;
    }

    Piece MakePiece(std::uint8_t store, std::size_t start, std::size_t length) const {
        const Store& s = stores[store];
        Piece piece;
        piece.store = store;
        piece.start = start;
        piece.length = length;
        piece.firstBreak = s.breaks.Rank(start);
        piece.breaks = s.breaks.Rank(start + length) - piece.firstBreak;
        piece.utf16Before = s.Utf16Before(start);
        piece.utf16 = s.Utf16Before(start + length) - piece.utf16Before;
        return piece;
    }

    // Recomputes the prefix sums from piece `from` on.
    void Resum(std::size_t from) {
        const std::size_t n = pieces.size();
        bytesBefore.resize(n + 1);
        breaksBefore.resize(n + 1);
        utf16Before.resize(n + 1);
        for (std::size_t p = from; p < n; ++p) {
            bytesBefore[p + 1] = bytesBefore[p] + pieces[p].length;
            breaksBefore[p + 1] = breaksBefore[p] + pieces[p].breaks;
            utf16Before[p + 1] = utf16Before[p] + pieces[p].utf16;
        }
        lastRows = RowsInPiece();
    }

    // The piece holding byte pos < Size().
    std::size_t PieceAt(std::size_t pos) const noexcept {
        const auto after = std::upper_bound(bytesBefore.begin(), bytesBefore.end(), pos);
        return static_cast<std::size_t>(after - bytesBefore.begin()) - 1;
    }
    // The piece holding break k < Breaks().
    std::size_t PieceOfBreak(std::size_t k) const noexcept {
        const auto after = std::upper_bound(breaksBefore.begin(), breaksBefore.end(), k);
        return static_cast<std::size_t>(after - breaksBefore.begin()) - 1;
    }
    // Offset in the text of break k < Breaks().
    std::size_t BreakPos(std::size_t k) const noexcept {
        const std::size_t p = PieceOfBreak(k);
        const Piece& piece = pieces[p];
        const std::size_t at = stores[piece.store].breaks[piece.firstBreak + k - breaksBefore[p]];
        return bytesBefore[p] + (at - piece.start);
    }
    std::size_t RowStart(std::size_t j) const noexcept { return j == 0 ? 0 : BreakPos(j - 1) + 1; }
    std::size_t RowEnd(std::size_t j) const noexcept {
        return j >= Breaks() ? Size() : BreakPos(j);
    }
    std::size_t Utf16At(std::size_t pos) const noexcept {
        if (pos >= Size()) {
            return utf16Before.back();
        }
        const std::size_t p = PieceAt(pos);
        const Piece& piece = pieces[p];
        const std::size_t inStore = piece.start + (pos - bytesBefore[p]);
        return utf16Before[p] + stores[piece.store].Utf16Before(inStore) - piece.utf16Before;
    }
    // The smallest pos with Utf16At(pos) >= units, for 0 < units <= utf16Before.back().
    std::size_t PosOfUnits(std::size_t units) const {
        const auto hit = std::lower_bound(utf16Before.begin() + 1, utf16Before.end(), units);
        const std::size_t p = static_cast<std::size_t>(hit - (utf16Before.begin() + 1));
        const Piece& piece = pieces[p];
        const std::size_t want = piece.utf16Before + (units - utf16Before[p]);
        const std::size_t inStore =
            stores[piece.store].PosOfUnits(want, piece.start, piece.utf16Before);
        return bytesBefore[p] + (inStore - piece.start);
    }

    std::size_t CopyTo(std::size_t pos, std::size_t len, char* out) const {
        const std::size_t size = Size();
        if (pos >= size) {
            return 0;
        }
        const std::size_t end = len > size - pos ? size : pos + len;
        std::size_t p = PieceAt(pos);
        std::size_t at = pos;
        while (at < end) {
            const Piece& piece = pieces[p];
            const std::size_t off = at - bytesBefore[p];
            const std::size_t n = std::min(piece.length - off, end - at);
            std::memcpy(out, Data(piece) + off, n);
            out += n;
            at += n;
            ++p;
        }
        return end - pos;
    }

    std::string_view Line(std::size_t j) const {
        const RowsInPiece& rows = lastRows;
        if (j - rows.first < rows.count) {
            const std::size_t k = j + rows.shift;
            const std::size_t from = std::size_t{rows.ends[k - 1]} + 1;
            return {rows.data + from, rows.ends[k] - from};
        }
        if (j > Breaks()) {
            return {};
        }
        const std::size_t start = RowStart(j);
        const std::size_t end = RowEnd(j);
        if (start == end) {
            return {};
        }
        const std::size_t q = PieceAt(start);
        Remember(q);
        if (end <= bytesBefore[q + 1]) {
            return {Data(pieces[q]) + (start - bytesBefore[q]), end - start};
        }
        scratch.resize(end - start);
        CopyTo(start, end - start, scratch.data());
        return scratch;
    }

    // Takes the rows whole within piece q as the ones Line() finds without a search.
    void Remember(std::size_t q) const {
        const Piece& piece = pieces[q];
        const Store& store = stores[piece.store];
        lastRows = RowsInPiece();
        if (piece.breaks < 2 || store.breaks.Narrow() == nullptr) {
            return;
        }
        lastRows.first = breaksBefore[q] + 1;
        lastRows.count = piece.breaks - 1;
        lastRows.shift = piece.firstBreak - breaksBefore[q];
        lastRows.ends = store.breaks.Narrow();
        lastRows.data = store.text.data();
    }

    void Insert(std::size_t pos, std::string_view text) {
        Store& added = stores[AddedStore];
        const std::size_t addedAt = added.text.size();
        added.Append(text);
        // Typing on at the end of the previous insertion only lengthens that piece.
        if (pos > 0) {
            const std::size_t p = PieceAt(pos - 1);
            Piece& piece = pieces[p];
            if (bytesBefore[p + 1] == pos && piece.store == AddedStore &&
                piece.start + piece.length == addedAt) {
                piece = MakePiece(AddedStore, piece.start, piece.length + text.size());
                Resum(p);
                return;
            }
        }
        const Piece inserted = MakePiece(AddedStore, addedAt, text.size());
        if (pos == Size()) {
            pieces.push_back(inserted);
            Resum(pieces.size() - 1);
            return;
        }
        const std::size_t p = PieceAt(pos);
        const std::size_t off = pos - bytesBefore[p];
        if (off == 0) {
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p), inserted);
        } else {
            const Piece whole = pieces[p];
            const Piece left = MakePiece(whole.store, whole.start, off);
            const Piece right = MakePiece(whole.store, whole.start + off, whole.length - off);
            pieces[p] = left;
            const Piece after[2] = {inserted, right};
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p + 1), after, after + 2);
        }
        Resum(p);
    }

    void Erase(std::size_t pos, std::size_t len) {
        const std::size_t end = pos + len;
        const std::size_t first = PieceAt(pos);
        const std::size_t last = PieceAt(end - 1);
        Piece kept[2];
        std::size_t keptCount = 0;
        if (pos > bytesBefore[first]) {
            const Piece& piece = pieces[first];
            kept[keptCount++] = MakePiece(piece.store, piece.start, pos - bytesBefore[first]);
        }
        if (end < bytesBefore[last + 1]) {
            const Piece& piece = pieces[last];
            const std::size_t off = end - bytesBefore[last];
            kept[keptCount++] = MakePiece(piece.store, piece.start + off, piece.length - off);
        }
        const auto from = pieces.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = pieces.begin() + static_cast<std::ptrdiff_t>(last + 1);
        const auto at = pieces.erase(from, to);
        pieces.insert(at, kept, kept + keptCount);
        Resum(first);
    }
};

TextBuffer::TextBuffer() : impl_(std::make_unique<Impl>()) {}
TextBuffer::TextBuffer(std::string text) : TextBuffer() {
    Assign(std::move(text));
}
TextBuffer::~TextBuffer() = default;
TextBuffer::TextBuffer(TextBuffer&&) noexcept = default;
TextBuffer& TextBuffer::operator=(TextBuffer&&) noexcept = default;

void TextBuffer::Assign(std::string text) {
    auto fresh = std::make_unique<Impl>();
    Store& original = fresh->stores[OriginalStore];
    original.text = std::move(text);
    original.IndexAll();
    if (!original.text.empty()) {
        Piece whole;
        whole.store = OriginalStore;
        whole.length = original.text.size();
        whole.breaks = original.breaks.Count();
        whole.utf16 = original.utf16Total;
        fresh->pieces.push_back(whole);
        fresh->Resum(0);
    }
    impl_ = std::move(fresh);
}

void TextBuffer::Clear() {
    impl_ = std::make_unique<Impl>();
}

std::size_t TextBuffer::Size() const noexcept {
    return impl_ ? impl_->Size() : 0;
}

std::size_t TextBuffer::BreakCount() const noexcept {
    return impl_ ? impl_->Breaks() : 0;
}

std::size_t TextBuffer::Count() const noexcept {
    if (!impl_ || impl_->pieces.empty()) {
        return 0;
    }
    const Piece& last = impl_->pieces.back();
    const bool endsInBreak = impl_->Data(last)[last.length - 1] == '\n';
    return impl_->Breaks() + (endsInBreak ? 0 : 1);
}

std::string_view TextBuffer::Line(std::size_t j) const {
    return impl_ ? impl_->Line(j) : "";
}

std::size_t TextBuffer::LineStart(std::size_t j) const {
    assert(j <= BreakCount());
    return impl_ ? impl_->RowStart(j) : 0;
}

std::size_t TextBuffer::LineEnd(std::size_t j) const {
    assert(j <= BreakCount());
    return impl_ ? impl_->RowEnd(j) : 0;
}

std::size_t TextBuffer::LineOf(std::size_t pos) const {
    assert(pos <= Size());
    if (!impl_) {
        return 0;
    }
    const Impl& impl = *impl_;
    if (pos >= impl.Size()) {
        return impl.Breaks();
    }
    const std::size_t p = impl.PieceAt(pos);
    const Piece& piece = impl.pieces[p];
    const std::size_t inStore = piece.start + (pos - impl.bytesBefore[p]);
    return impl.breaksBefore[p] + impl.stores[piece.store].breaks.Rank(inStore) - piece.firstBreak;
}

char TextBuffer::At(std::size_t pos) const {
    assert(pos < Size());
    const std::size_t p = impl_->PieceAt(pos);
    return impl_->Data(impl_->pieces[p])[pos - impl_->bytesBefore[p]];
}

std::string TextBuffer::Text(std::size_t pos, std::size_t len) const {
    const std::size_t size = Size();
    if (pos >= size) {
        return {};
    }
    std::string out(std::min(len, size - pos), '\0');
    impl_->CopyTo(pos, out.size(), out.data());
    return out;
}

std::size_t TextBuffer::CopyTo(std::size_t pos, std::size_t len, char* out) const {
    return impl_ ? impl_->CopyTo(pos, len, out) : 0;
}

std::string_view TextBuffer::ChunkAt(std::size_t pos) const {
    const std::size_t p = impl_->PieceAt(pos);
    const Piece& piece = impl_->pieces[p];
    const std::size_t off = pos - impl_->bytesBefore[p];
    return {impl_->Data(piece) + off, piece.length - off};
}

void TextBuffer::Insert(std::size_t pos, std::string_view text) {
    assert(pos <= Size());
    if (text.empty()) {
        return;
    }
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    // Bytes from the added text itself (a Line or a chunk handed back) would move when it grows.
    const std::string& added = impl_->stores[AddedStore].text;
    const std::less<const char*> before;
    const bool ownBytes =
        !before(text.data(), added.data()) && before(text.data(), added.data() + added.size());
    if (ownBytes) {
        const std::string copy(text);
        impl_->Insert(pos, copy);
        return;
    }
    impl_->Insert(pos, text);
}

void TextBuffer::Erase(std::size_t pos, std::size_t len) {
    const std::size_t size = Size();
    if (pos >= size || len == 0) {
        return;
    }
    if (len > size - pos) {
        len = size - pos;
    }
    if (len == size) {
        Clear();
        return;
    }
    impl_->Erase(pos, len);
}

std::size_t TextBuffer::Utf16Size() const noexcept {
    return impl_ ? impl_->utf16Before.back() : 0;
}

std::size_t TextBuffer::Utf16Offset(std::size_t pos) const {
    assert(pos <= Size());
    return impl_ ? impl_->Utf16At(pos) : 0;
}

std::size_t TextBuffer::ByteOffset(std::size_t units) const {
    const std::size_t size = Size();
    if (units >= Utf16Size()) {
        return size;
    }
    // The first position that reaches the count, then on to the next byte that starts a
    // character: the byte after that one is where the count first grows past this position's.
    std::size_t pos = units == 0 ? 0 : impl_->PosOfUnits(units);
    if (pos < size && IsContinuation(At(pos))) {
        const std::size_t reached = impl_->Utf16At(pos);
        pos = reached >= Utf16Size() ? size : impl_->PosOfUnits(reached + 1) - 1;
    }
    return pos;
}

} // namespace quillorn
