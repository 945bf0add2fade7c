// Notification icons: the decoded size and the download are capped before
// they can take the host's memory.

#include "platform/gtk/NotificationIcon_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace nimbral {
namespace {

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void AppendBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

void AppendChunk(std::string* png, const char* type, const std::string& data) {
  AppendBigEndian(png, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type) + data;
  png->append(typed);
  AppendBigEndian(png, Crc32(typed));
}

// A complete, valid black PNG of width × height, one bit per pixel: a few
// hundred kilobytes that decode to gigabytes.
std::string BlackPng(uint32_t width, uint32_t height) {
  std::string header;
  AppendBigEndian(&header, width);
  AppendBigEndian(&header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, filter 0, no interlace
  GConverter* zlib = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9));
  GOutputStream* memory = g_memory_output_stream_new_resizable();
  GOutputStream* compressed = g_converter_output_stream_new(memory, zlib);
  const std::string row(1 + (width + 7) / 8, '\0');
  for (uint32_t y = 0; y < height; ++y) {
    g_output_stream_write_all(compressed, row.data(), row.size(), nullptr, nullptr, nullptr);
  }
  g_output_stream_close(compressed, nullptr, nullptr);
  std::string data(
      static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory))),
      g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory)));
  g_object_unref(compressed);
  g_object_unref(memory);
  g_object_unref(zlib);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(&png, "IHDR", header);
  AppendChunk(&png, "IDAT", data);
  AppendChunk(&png, "IEND", "");
  return png;
}

GVariant* Decode(const std::string& bytes, std::string* refusal) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GVariant* image = DecodeNotificationIcon(data, refusal);
  g_bytes_unref(data);
  return image;
}

TEST(NotificationIconTest, ImagesLargerThanTheCapAreRefusedBeforeTheyAreDecoded) {
  struct Case {
    uint32_t width, height;
    bool accepted;
    int sent_width, sent_height;
  } cases[] = {
      {64, 32, true, 64, 32},      {4096, 4096, true, 128, 128}, {4097, 4096, false, 0, 0},
      {30000, 30000, false, 0, 0}, {20000, 1000, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string refusal;
    GVariant* image = Decode(BlackPng(c.width, c.height), &refusal);
    const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height);
    ASSERT_EQ(image != nullptr, c.accepted) << label;
    if (!image) {
      EXPECT_NE(refusal.find(label + " pixels"), std::string::npos) << label << ": " << refusal;
      continue;
    }
    int width = 0, height = 0;
    g_variant_get_child(image, 0, "i", &width);
    g_variant_get_child(image, 1, "i", &height);
    EXPECT_EQ(width, c.sent_width) << label;
    EXPECT_EQ(height, c.sent_height) << label;
    g_variant_unref(image);
  }
}

}  // namespace
}  // namespace nimbral
