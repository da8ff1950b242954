/*
 * Checks that GetEngineErrorText turns each engine error code into its fixed message, returned in
 * a fresh 1024-byte buffer with a single holder. Each TextCase pairs a code with the expected
 * text, and the parameterised suite runs one test per case. Named codes without a message of their
 * own, gaps between named codes and values past the table, up to 0xFFFFFFFF, all yield "Unknown
 * Error".
 */
#include <gtest/gtest.h>

#include <string>

#include "iso_error.h"

namespace {

struct TextCase {
  uint32_t code;
  const char *text;
};

class EngineErrorText : public testing::TestWithParam<TextCase> {};

TEST_P(EngineErrorText, IsTheFixedTextInA1024ByteBuffer) {
  const _bufferPtr<char> text = GetEngineErrorText(GetParam().code);
  EXPECT_EQ(text.GetSize(), 1024);
  // A reference count of 1 means the caller holds the only reference to the returned buffer.
  EXPECT_EQ(text.GetRefCount(), 1);
  EXPECT_STREQ(text.GetData(), GetParam().text) << GetParam().code;
}

// Expected text for every code the table gives no message of its own.
constexpr const char *kUnknown = "Unknown Error";

// Each instance is named "Code" plus the decimal code, so a failure shows which value broke. The
// two UDF tag codes expect one shared text.
INSTANTIATE_TEST_SUITE_P(
    Codes, EngineErrorText,
    testing::Values(
        TextCase{ISO_ERR_SUCCESS, "ISO action is succeed"}, TextCase{ISO_ERR_FAILED, "ISO action is Failed"},
        TextCase{ISO_ERR_TOO_SMALL, "The ISO file size must be large 32K"},
        TextCase{ISO_ERR_NO_PRIMARY, "Missing primary volumn in the ISO file"},
        TextCase{ISO_ERR_FILE_EXISTS, "Added file has already been existed"},
        TextCase{ISO_ERR_NO_DISC, "No disk in driver"},
        TextCase{ISO_ERR_CANNOT_EXPAND_VOLUME,
                 "You have added a new volume descriptor(Such as Joliet, UDF, Boot Record etc.). However, OrvekISO "
                 "can't expand the original volume set on the current disc."},
        TextCase{ISO_ERR_DISC_CLOSED,
                 "It is no possibility of appending a new session as the disc has been already closed."},
        TextCase{ISO_ERR_DVD_LENGTH, "DVD Video error: The video length doesn't match the length issued by IFO file!"},
        TextCase{ISO_ERR_UDF_UNEXPECTED_TAG, "UDF error: encountered an unexpected TAG!"},
        TextCase{ISO_ERR_UDF_WRONG_TAG, "UDF error: encountered an unexpected TAG!"},
        TextCase{ISO_ERR_UDF_NO_ANCHOR, "UDF error: can't found anchor volume descriptor!"},
        TextCase{ISO_ERR_UDF_BAD_ADDRESS, "UDF error: invalid address!"},
        // Codes with no text of their own, codes between the named ones and
        // codes past the table.
        TextCase{ISO_ERR_BOOT_RECORD_MISPLACED, kUnknown}, TextCase{ISO_ERR_BAD_BOOT_CATALOG, kUnknown},
        TextCase{ISO_ERR_CREATE_FILE, kUnknown}, TextCase{ISO_ERR_EMPTY_NAME, kUnknown},
        TextCase{ISO_ERR_NO_PARENT_CONTEXT, kUnknown}, TextCase{ISO_ERR_EXTENT_BUSY, kUnknown},
        TextCase{ISO_ERR_BAD_MULTIBOOT_FILE, kUnknown}, TextCase{ISO_ERR_NO_BOOT_ITEM, kUnknown},
        TextCase{26, kUnknown}, TextCase{42, kUnknown}, TextCase{200, kUnknown}, TextCase{220, kUnknown},
        TextCase{252, kUnknown}, TextCase{0x40002, kUnknown}, TextCase{0xFFFFFFFFu, kUnknown}),
    [](const auto &info) { return "Code" + std::to_string(info.param.code); });

} // namespace
