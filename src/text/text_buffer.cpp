// A piece table: the text handed to Assign stays where it is, typed text goes to an append-only
// store, and the document is a list of pieces of those two stores. Each store indexes its own
// '\n' bytes and UTF-16 counts (text_store.h), so a piece's break count and UTF-16 length cost two
// binary searches and a short scan. Prefix sums over the pieces (pieces number about the edits,
// not the text) turn every position question into binary searches. The assigned store never
// changes once made, so it is held shared and may outlive the buffer (Shared()).

#include "text/text_buffer.h"

#include "text/text_store.h"
#include "text/utf8.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillorn {

namespace {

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
    std::shared_ptr<const TextStore> original = EmptyStore();
    TextStore added;
    std::vector<Piece> pieces;
    // Totals over pieces [0, p), for p = 0..pieces.size().
    std::vector<std::size_t> bytesBefore{0};
    std::vector<std::size_t> breaksBefore{0};
    std::vector<std::size_t> utf16Before{0};
    // The lines that lie whole in the piece Line() last read from, so that reading in order
    // finds them without a search: line j, for j - first < count, ends at store offset
    // ends[j + shift] and starts after ends[j + shift - 1] (unsigned arithmetic throughout).
    struct LinesInPiece {
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t shift = 0;
        const std::uint32_t* ends = nullptr;
        const char* data = nullptr;
    };
    mutable LinesInPiece lastLines;
    mutable std::string scratch;

    static const std::shared_ptr<const TextStore>& EmptyStore() {
        static const auto empty = std::make_shared<const TextStore>();
        return empty;
    }
    const TextStore& Store(std::uint8_t store) const noexcept {
        return store == OriginalStore ? *original : added;
    }

    std::size_t Size() const noexcept { return bytesBefore.back(); }
    std::size_t Breaks() const noexcept { return breaksBefore.back(); }
    const char* Data(const Piece& piece) const noexcept {
        return Store(piece.store).Data() + piece.start;
    }

    Piece MakePiece(std::uint8_t store, std::size_t start, std::size_t length) const {
        const TextStore& s = Store(store);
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
        lastLines = LinesInPiece();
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
        const std::size_t at = Store(piece.store).breaks[piece.firstBreak + k - breaksBefore[p]];
        return bytesBefore[p] + (at - piece.start);
    }
    std::size_t LineStart(std::size_t j) const noexcept { return j == 0 ? 0 : BreakPos(j - 1) + 1; }
    std::size_t LineEnd(std::size_t j) const noexcept {
        return j >= Breaks() ? Size() : BreakPos(j);
    }
    std::size_t Utf16At(std::size_t pos) const noexcept {
        if (pos >= Size()) {
            return utf16Before.back();
        }
        const std::size_t p = PieceAt(pos);
        const Piece& piece = pieces[p];
        const std::size_t inStore = piece.start + (pos - bytesBefore[p]);
        return utf16Before[p] + Store(piece.store).Utf16Before(inStore) - piece.utf16Before;
    }
    // The smallest pos with Utf16At(pos) >= units, for 0 < units <= utf16Before.back().
    std::size_t PosOfUnits(std::size_t units) const {
        const auto hit = std::lower_bound(utf16Before.begin() + 1, utf16Before.end(), units);
        const std::size_t p = static_cast<std::size_t>(hit - (utf16Before.begin() + 1));
        const Piece& piece = pieces[p];
        const std::size_t want = piece.utf16Before + (units - utf16Before[p]);
        const std::size_t inStore =
            Store(piece.store).PosOfUnits(want, piece.start, piece.utf16Before);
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
        const LinesInPiece& lines = lastLines;
        if (j - lines.first < lines.count) {
            const std::size_t k = j + lines.shift;
            const std::size_t from = std::size_t{lines.ends[k - 1]} + 1;
            return {lines.data + from, lines.ends[k] - from};
        }
        if (j > Breaks()) {
            return {};
        }
        const std::size_t start = LineStart(j);
        const std::size_t end = LineEnd(j);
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

    // Takes the lines whole within piece q as the ones Line() finds without a search.
    void Remember(std::size_t q) const {
        const Piece& piece = pieces[q];
        const TextStore& store = Store(piece.store);
        lastLines = LinesInPiece();
        if (piece.breaks < 2 || store.breaks.Narrow() == nullptr) {
            return;
        }
        lastLines.first = breaksBefore[q] + 1;
        lastLines.count = piece.breaks - 1;
        lastLines.shift = piece.firstBreak - breaksBefore[q];
        lastLines.ends = store.breaks.Narrow();
        lastLines.data = store.Data();
    }

    void Insert(std::size_t pos, std::string_view text) {
        const std::size_t addedAt = added.Size();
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
    TextStore store;
    store.text = std::move(text);
    store.IndexAll();
    Assign(std::move(store));
}

void TextBuffer::Assign(TextStore loaded) {
    auto fresh = std::make_unique<Impl>();
    auto original = std::make_shared<const TextStore>(std::move(loaded));
    if (original->Size() != 0) {
        Piece whole;
        whole.store = OriginalStore;
        whole.length = original->Size();
        whole.breaks = original->breaks.Count();
        whole.utf16 = original->utf16Total;
        fresh->pieces.push_back(whole);
        fresh->Resum(0);
    }
    fresh->original = std::move(original);
    impl_ = std::move(fresh);
}

void TextBuffer::Clear() {
    impl_ = std::make_unique<Impl>();
}

std::optional<SharedText> TextBuffer::Shared() const {
    if (Empty())
        return SharedText{};
    const Impl& impl = *impl_;
    const Piece& first = impl.pieces.front();
    if (impl.pieces.size() != 1 || first.store != OriginalStore ||
        first.length != impl.original->Size())
        return std::nullopt;
    return SharedText{impl.original, impl.original->Bytes()};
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
    return impl_ ? impl_->LineStart(j) : 0;
}

std::size_t TextBuffer::LineEnd(std::size_t j) const {
    assert(j <= BreakCount());
    return impl_ ? impl_->LineEnd(j) : 0;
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
    return impl.breaksBefore[p] + impl.Store(piece.store).breaks.Rank(inStore) - piece.firstBreak;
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
    const std::string& added = impl_->added.text;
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
    if (pos < size && utf8::IsContinuation(At(pos))) {
        const std::size_t reached = impl_->Utf16At(pos);
        pos = reached >= Utf16Size() ? size : impl_->PosOfUnits(reached + 1) - 1;
    }
    return pos;
}

} // namespace quillorn
