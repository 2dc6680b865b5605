// Throughput of the bit stream's writer and reader on a mixture shaped like
// mesh data: adaptive contexts with a few hundred distinct values, static
// contexts and raw floats, each block closed with a raw zero word.

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "CIFXBitStream.h"
#include "ComponentRegistry.h"

namespace {

// One value to code and the context it is coded under; the writer and the reader walk the same
// list.
struct Item {
  U32 context;
  U32 value;
};

std::vector<Item> MakeItems(size_t count) {
  // The fixed seed gives the same items on every run, so timings stay comparable.
  std::mt19937 random(1);
  std::vector<Item> items(count);
  for (Item& item : items) {
    switch (random() % 4) {
      // Contexts 1 to 12, each with values 0 to 299.
      case 0: item = {1 + static_cast<U32>(random() % 12), static_cast<U32>(random() % 300)}; break;
      // Context 2024 is 1024 plus 1000, and the values 0 to 998 stay below that 1000.
      case 1: item = {1024 + 1000, static_cast<U32>(random() % 999)}; break;
      case 2: item = {0, static_cast<U32>(random())}; break;
      default: item = {20, static_cast<U32>(random() % 8)}; break;
    }
  }
  return items;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  const std::vector<Item> items = MakeItems(2'000'000);
  auto start = std::chrono::steady_clock::now();
  IFXPtr<IFXBitStream> writer;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXBitStream, writer))) return 1;
  for (const Item& item : items) writer->WriteCompressedU32(item.context, item.value);
  writer->WriteU32(0);
  IFXPtr<IFXDataBlock> block;
  if (IFXFAILURE(writer->GetDataBlock(block.ReceiveTyped()))) return 1;
  // The time covers creating the writer and fetching the block as well as the writes.
  const double writeSeconds = Seconds(start);

  start = std::chrono::steady_clock::now();
  IFXPtr<IFXBitStream> reader;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXBitStream, reader))) return 1;
  reader->SetDataBlock(block.Get());
  size_t mismatches = 0;
  for (const Item& item : items) {
    // Reset per item, so a read that stores nothing counts as a mismatch unless the item was 0.
    U32 value = 0;
    // Reads must repeat the writer's order and contexts.
    reader->ReadCompressedU32(item.context, &value);
    mismatches += value != item.value;
  }
  const double readSeconds = Seconds(start);

  U32 size = 0;
  block->GetSize(&size);
  // Rates are millions of items a second: 2,000,000 items in 0.5 s print as 4.0 M/s.
  std::printf("values %zu, block %u bytes, write %.3f s (%.1f M/s), read %.3f s (%.1f M/s), mismatches %zu\n",
              items.size(), size, writeSeconds, items.size() / writeSeconds / 1e6, readSeconds,
              items.size() / readSeconds / 1e6, mismatches);
  ComponentRegistry::Shutdown();
  return mismatches == 0 ? 0 : 1;
}
