// TextureImage: the stored record in scene files.
//
//   magFilter, minFilter, wrapS, wrapT        counts
//   anisotropy                                float
//   flags                                     count
//   image32, image24, image8, each:           byte 1 when present, 0 when not
//     byte 1: raw pixels                      width, height (counts),
//                                             bgrOrder (count, colour only),
//                                             byteSize bytes
//     byte 0: the picture's file              name without directories (string),
//                                             length (count), the file's bytes
//
// A picture read from an embedded file keeps that file's bytes, so storing
// the texture again writes the same record without the file on disk.
//
// The texture's name is not stored. Reading uploads each picture read, so it
// needs a current context.
//
// This file needs nothing of the render code but the pictures, their loaders
// and setImage; it can sit beside the persistence code as it is.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "persistence/persistent.h"
#include "platform/Paths.h"
#include "render/ImageLoad.h"
#include "render/TextureImage.h"

namespace {

constexpr uint8_t kAbsent = 0;
constexpr uint8_t kPresent = 1;
constexpr uint8_t kEmbeddedFile = 0;
constexpr uint8_t kRawPixels = 1;

// The whole file, or false when it cannot be read or is longer than `limit`
// (a store's reader refuses longer byte runs; a file that never ends stops
// there).
bool readWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) {
  FILE* file = platform::openFile(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> data;
  uint8_t chunk[16384];
  size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (data.size() + n > std::min<uint64_t>(limit, UINT32_MAX)) {
      ok = false;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  if (ok) bytes = std::move(data);
  return ok;
}

template <class Picture>
constexpr bool kColour = Picture::kBytesPerPixel != 1;

template <class Picture>
void writeRaw(persistent_store& store, const Picture& picture) {
  store.writeByte(kPresent);
  store.writeByte(kRawPixels);
  store.writeCount(static_cast<uint32_t>(picture.width));
  store.writeCount(static_cast<uint32_t>(picture.height));
  if constexpr (kColour<Picture>) store.writeCount(static_cast<uint32_t>(picture.bgrOrder));
  store.writeBytes(picture.pixels.get(), picture.byteSize());
}

template <class Picture>
void writePicture(persistent_store& store, const Picture* picture) {
  if (!picture) {
    store.writeByte(kAbsent);
    return;
  }
  const bool hasPixels = picture->pixels && picture->width > 0 && picture->height > 0;
  if (picture->path.empty()) {
    if (hasPixels) {
      writeRaw(store, *picture);
    } else {
      // An empty picture built in memory: nothing to keep.
      store.writeByte(kAbsent);
    }
    return;
  }
  std::vector<uint8_t> file;
  if (!picture->embeddedFile.empty() || readWholeFile(picture->path, store.maxArrayBytes, file)) {
    const std::vector<uint8_t>& bytes = picture->embeddedFile.empty() ? file : picture->embeddedFile;
    store.writeByte(kPresent);
    store.writeByte(kEmbeddedFile);
    store.writeString(std::string(platform::fileNamePart(picture->path)));
    store.writeCount(static_cast<uint32_t>(bytes.size()));
    store.writeBytes(bytes.data(), bytes.size());
    return;
  }
  // The file is gone. The pixels, when the picture still has them, are as
  // good as the file; otherwise the picture is lost and the save has failed.
  if (hasPixels) {
    krv::log("texture store : %s cannot be read, its pixels are stored instead", picture->path.c_str());
    writeRaw(store, *picture);
    return;
  }
  krv::log("texture store : %s cannot be read", picture->path.c_str());
  store.writeByte(kAbsent);
  store.markWriteFailed("a texture's picture file cannot be read");
}

// A byte that must be 0 or 1.
uint8_t readFlagByte(persistent_store& store, const char* what) {
  const uint8_t value = store.readByte();
  if (value > 1) {
    krv::log("texture record : %s byte %u", what, value);
    throw persistent::corrupt;
  }
  return value;
}

// The picture, or null when the record holds none or its embedded file
// cannot be decoded (the stream stays in step either way).
template <class Picture>
std::unique_ptr<Picture> readPicture(persistent_store& store) {
  if (readFlagByte(store, "picture presence") == kAbsent) return nullptr;
  if (readFlagByte(store, "picture kind") == kRawPixels) {
    const uint32_t width = store.readCount();
    const uint32_t height = store.readCount();
    if (!imageSizeAcceptable(width, height)) {
      krv::log("texture record : a raw picture of %ux%u", width, height);
      throw persistent::corrupt;
    }
    int32_t bgrOrder = 0;
    if constexpr (kColour<Picture>) {
      const uint32_t order = store.readCount();
      if (order > 1) {
        krv::log("texture record : colour order %u", order);
        throw persistent::corrupt;
      }
      bgrOrder = static_cast<int32_t>(order);
    }
    const uint64_t bytes = uint64_t{width} * height * Picture::kBytesPerPixel;
    const std::vector<uint8_t> pixels = store.readByteArray(static_cast<uint32_t>(bytes));
    if constexpr (kColour<Picture>) {
      return std::make_unique<Picture>(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                       bgrOrder, pixels.data());
    } else {
      return std::make_unique<Picture>(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                       pixels.data());
    }
  }
  const std::string name = store.readString();
  const uint32_t length = store.readCountFor(1);
  std::vector<uint8_t> file = store.readByteArray(length);
  std::unique_ptr<Picture> picture;
  if constexpr (kColour<Picture>) {
    picture = std::make_unique<Picture>(0, 0, 1);
  } else {
    picture = std::make_unique<Picture>(0, 0);
  }
  TMemoryRead source(file.data(), file.size());
  if (!loadImage(*picture, source, name.c_str())) {
    krv::log("texture record : the embedded picture %s cannot be decoded", name.c_str());
    return nullptr;
  }
  picture->path = name;
  picture->embeddedFile = std::move(file);
  return picture;
}

}  // namespace

void TextureImage::serialize(persistent_store& store, bool writing) {
  if (writing) {
    store.writeCount(magFilter);
    store.writeCount(minFilter);
    store.writeCount(wrapS);
    store.writeCount(wrapT);
    store.writeFloat(anisotropy);
    store.writeCount(flags);
    writePicture(store, image32.get());
    writePicture(store, image24.get());
    writePicture(store, image8.get());
    return;
  }
  magFilter = store.readCount();
  minFilter = store.readCount();
  setWrapS(store.readCount());
  setWrapT(store.readCount());
  anisotropy = store.readFloat();
  flags = store.readCount();
  if (auto picture = readPicture<Image32>(store)) setImage(std::move(picture));
  if (auto picture = readPicture<Image24>(store)) setImage(std::move(picture));
  if (auto picture = readPicture<Image8>(store)) setImage(std::move(picture));
}
