/*
 * Writes one picture slot of the image store as a FITS file. SlotInfo gathers the slot's chunk
 * count, written-cell count and DATE-OBS text from CamCoverage. WriteSlotFits turns the cells into
 * unsigned 16-bit values in bottom-up row order and builds the whole file in memory through the
 * cfitsio functions that FitsLibrary::Load resolves. It then hands the bytes to WriteWholeFile.
 * Every cfitsio call shares one status, so the first failure decides the result.
 */
#include "images/fits_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/replacing_file.h"
#include "images/fits_library.h"

namespace norvala {

namespace {

std::string StatusText(const FitsLibrary& fits, int status) {
  char text[FLEN_STATUS] = {};
  fits.get_errstatus(status, text);
  return text;
}

}  // namespace

FitsSlotInfo SlotInfo(const CamCoverage& coverage, int slot, const std::string& isoTimeOfLastChunk) {
  FitsSlotInfo info;
  info.slot = slot;
  info.chunks = coverage.Chunks(static_cast<unsigned>(slot));
  info.cellsWritten = coverage.CellsWritten(slot);
  info.dateObs = isoTimeOfLastChunk;
  // Only one trailing Z is dropped; an empty text stays empty and later means no DATE-OBS card.
  if (!info.dateObs.empty() && info.dateObs.back() == 'Z') info.dateObs.pop_back();
  return info;
}

Status WriteSlotFits(const ImageStore& store, const FitsSlotInfo& info, const std::filesystem::path& path) {
  if (info.slot < 1 || info.slot >= ImageStore::kSlots) return Failure{"no such picture slot", 0};
  const Result<const FitsLibrary*> loaded = FitsLibrary::Load();
  if (!loaded.ok()) return loaded.failure();
  const FitsLibrary* fits = loaded.value();
  constexpr int kW = ImageStore::kWidth;
  constexpr int kH = ImageStore::kHeight;
  // FITS row 1 is the bottom row: the picture's last row goes first.
  std::vector<unsigned short> pixels(static_cast<std::size_t>(kW) * kH);
  unsigned short lo = 65535, hi = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const auto cell = *store.Cell(info.slot, static_cast<std::int64_t>(y) * kW + x);
      // Adding 32768 maps cell -32768 to 0, 0 to 32768 and 32767 to 65535; with BZERO 32768 a
      // reader gets the cell back.
      const auto v = static_cast<unsigned short>(static_cast<int>(cell) + 32768);
      // Image row 0 goes to buffer row 479, the top FITS row.
      pixels[static_cast<std::size_t>(kH - 1 - y) * kW + static_cast<std::size_t>(x)] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }

  // Made in memory, then written through the program's one file writer: a
  // failed write names the system's reason, and the file lands whole or not at all.
  void* memory = nullptr;
  std::size_t memorySize = 0;
  fitsfile* f = nullptr;
  int status = 0;
  // Starts at 256 blocks of 2880 bytes and grows through realloc; memory and memorySize follow the
  // buffer as it moves.
  fits->create_memfile(&f, &memory, &memorySize, 2880 * 256, std::realloc, &status);
  long axes[2] = {kW, kH};
  fits->create_img(f, USHORT_IMG, 2, axes, &status);  // BITPIX 16, BZERO 32768, BSCALE 1
  fits->write_date(f, &status);
  if (!info.dateObs.empty()) {
    fits->update_key_str(f, "DATE-OBS", info.dateObs.c_str(), "UTC of the slot's last camera chunk", &status);
  }
  fits->update_key_str(f, "TIMESYS", "UTC", "time scale of DATE and DATE-OBS", &status);
  fits->update_key_str(f, "TELESCOP", "Norvala-1", "cubesat", &status);
  fits->update_key_str(f, "INSTRUME", "CAM", "on-board camera", &status);
  fits->update_key_str(f, "ORIGIN", "Norvala-1 Telemetry Decoder", "program that wrote the file", &status);
  int slot = info.slot;
  fits->update_key(f, TINT, "SLOT", &slot, "picture slot of the image store", &status);
  int dmin = lo, dmax = hi;
  fits->update_key(f, TINT, "DATAMIN", &dmin, "smallest pixel value", &status);
  fits->update_key(f, TINT, "DATAMAX", &dmax, "largest pixel value", &status);
  long long chunks = info.chunks, cells = info.cellsWritten;
  fits->update_key(f, TLONGLONG, "CHUNKS", &chunks, "camera chunks received for the slot", &status);
  fits->update_key(f, TLONGLONG, "CELLSWRT", &cells, "pixels written by chunks, of 307200", &status);
  fits->write_img(f, TUSHORT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  fits->get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status);  // the end of the last block
  // Closed with its own status so the file is closed even after an earlier failure, while that
  // earlier code wins.
  int closeStatus = 0;
  if (f != nullptr) fits->close_file(f, &closeStatus);
  if (status == 0) status = closeStatus;
  // dataEnd is the file's length in the buffer; it must be positive and inside memorySize before
  // it slices the bytes.
  if (status == 0 && (dataEnd <= 0 || static_cast<std::size_t>(dataEnd) > memorySize)) status = MEMORY_ALLOCATION;
  // Synced as a PNG is: a picture is written once, and must survive a crash.
  Status written = status != 0 ? Status(Failure{StatusText(*fits, status), 0})
                               : WriteWholeFile(path.string(),
                                                std::string_view(static_cast<const char*>(memory), static_cast<std::size_t>(dataEnd)),
                                                /*syncToDisk=*/true);
  // Freed on success and failure alike, once the write no longer needs the bytes.
  std::free(memory);
  return written;
}

}  // namespace norvala
