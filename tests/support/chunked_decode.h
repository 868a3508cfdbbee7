#pragma once
// A file's bytes decoded the way a read hands them over, a piece at a time: for the tests that
// hold decoding in pieces against decoding the whole. Each piece is decoded into memory of
// exactly the size the decoder asks for, so that writing past it shows under the sanitizers.

#include "core/text_decode.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::testing {

// Decodes `bytes` cut before each offset in `cuts` (ascending, within the bytes).
inline std::string DecodeInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    SourceDecoder decoder;
    std::string text;
    // Each step writes into a buffer of exactly the room it asked for.
    const auto step = [&](std::size_t room, const auto& write) {
        const auto out = std::make_unique<char[]>(room == 0 ? 1 : room);
        char* const end = write(out.get());
        text.append(out.get(), static_cast<std::size_t>(end - out.get()));
    };
    const auto decode = [&](std::string_view piece) {
        step(decoder.MaxOutput(piece.size()),
             [&](char* out) { return decoder.Decode(piece, out); });
    };
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        decode(bytes.substr(from, cut - from));
        from = cut;
    }
    decode(bytes.substr(from));
    step(decoder.MaxOutput(0), [&](char* out) { return decoder.Finish(out); });
    return text;
}

// Decodes `bytes` in pieces of `size` bytes.
inline std::string DecodeInPiecesOf(std::string_view bytes, std::size_t size) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = size; cut < bytes.size(); cut += size)
        cuts.push_back(cut);
    return DecodeInPieces(bytes, cuts);
}

} // namespace quillorn::testing
