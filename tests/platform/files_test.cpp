#include "platform/files.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(StreamWriteBack, LeavesWhatIsWrittenInPlaceAcrossManyStretches)
{
    // Pieces of a size that shares no factor with the stretches, so that each stretch ends inside a piece and inside
    // what the stream still buffers; 72 MiB reaches the wait for the stretch before the last.
    constexpr size_t k_piece = 100'003, k_total = 72 << 20;
    std::vector<unsigned char> piece(k_piece);
    std::iota(piece.begin(), piece.end(), 0);

    std::FILE* stream = Platform::OpenStream("written.bin", "wb");
    ASSERT_NE(stream, nullptr);
    Platform::StreamWriteBack writeBack(stream);
    size_t written = 0;
    for (; written < k_total; written += k_piece)
    {
        ASSERT_EQ(std::fwrite(piece.data(), 1, k_piece, stream), k_piece);
        writeBack.Advance(k_piece);
    }
    ASSERT_EQ(std::fclose(stream), 0);

    std::FILE* back = Platform::OpenStream("written.bin", "rb");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Platform::GetStreamSize(back), written);
    std::vector<unsigned char> read(k_piece);
    for (size_t at = 0; at < written; at += k_piece)
    {
        ASSERT_EQ(std::fread(read.data(), 1, k_piece, back), k_piece) << "at " << at;
        ASSERT_EQ(read, piece) << "at " << at;
    }
    std::fclose(back);
}
