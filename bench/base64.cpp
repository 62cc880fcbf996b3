// Base64 coding of the utilities library against OpenSSL's block coder on the same data,
// ending with one line per operation and size: the time ratio OpenSSL / ours (>= 1: not slower).
#include <openssl/evp.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Base64Decoder.h"
#include "RatioReporter.h"

namespace {

using Zavo::Util::Base64Decoder::decodeBase64;
using Zavo::Util::Base64Decoder::encodeBase64;

// Each of these byte counts gets four cases, encoding and decoding on both sides, so 64 B, 1 KiB
// and 1 MiB each get one pair of ratio lines at the end.
const size_t SIZES[] = {64, 1024, 1024 * 1024};

std::vector<signed char> randomBytes(size_t size) {
  // Seeded with the size, so both sides see the same bytes at a size, in every run.
  std::mt19937 random(size);
  std::vector<signed char> bytes(size);
  for (signed char& byte : bytes) byte = static_cast<signed char>(random());
  return bytes;
}

// Each side produces a new string or byte vector per call, as a caller of either would.
void encodeZavo(benchmark::State& state, size_t size) {
  const std::vector<signed char> bytes = randomBytes(size);
  for (auto _ : state) benchmark::DoNotOptimize(encodeBase64(bytes));
  // Counts the input bytes, not the longer text, so both sides' throughputs rest on the same
  // number.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void encodeOpenSsl(benchmark::State& state, size_t size) {
  const std::vector<signed char> bytes = randomBytes(size);
  for (auto _ : state) {
    // Padded text length plus one for the terminating zero the block coder writes: 64 bytes give
    // (66 / 3) x 4 = 88 characters and a buffer of 89.
    std::string text((size + 2) / 3 * 4 + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(size));
    text.resize(static_cast<size_t>(length));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void decodeZavo(benchmark::State& state, size_t size) {
  // The text comes from our encoder, so both decoders read the same input.
  const std::string text = encodeBase64(randomBytes(size));
  for (auto _ : state) {
    std::vector<signed char> bytes;
    decodeBase64(text, bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void decodeOpenSsl(benchmark::State& state, size_t size) {
  const std::string text = encodeBase64(randomBytes(size));
  for (auto _ : state) {
    // The block decoder writes three bytes per four characters, padding included: 88 characters
    // give 66 bytes, and with 64 % 3 = 1 the resize below drops 2, leaving 64.
    std::vector<signed char> bytes(text.size() / 4 * 3);
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // The block decoder counts the padding as zero bytes.
    bytes.resize(static_cast<size_t>(length) - (size % 3 == 0 ? 0 : 3 - size % 3));
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Names such as "encodeBase64/zavo/64" both register the cases and find them again for the ratios,
// so both uses must build them this way.
std::string caseName(const char* operation, const char* side, size_t size) {
  return std::string(operation) + "/" + side + "/" + std::to_string(size);
}

}  // namespace

int main(int argc, char** argv) {
  for (const size_t size : SIZES) {
    benchmark::RegisterBenchmark(caseName("encodeBase64", "zavo", size).c_str(), encodeZavo, size);
    benchmark::RegisterBenchmark(caseName("encodeBase64", "openssl", size).c_str(), encodeOpenSsl, size);
    benchmark::RegisterBenchmark(caseName("decodeBase64", "zavo", size).c_str(), decodeZavo, size);
    benchmark::RegisterBenchmark(caseName("decodeBase64", "openssl", size).c_str(), decodeOpenSsl, size);
  }
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  for (const char* operation : {"encodeBase64", "decodeBase64"}) {
    for (const size_t size : SIZES) {
      const double ratio =
          reporter.ratio(caseName(operation, "openssl", size), caseName(operation, "zavo", size));
      // Only a positive ratio is printed; any other value skips that operation and size.
      if (ratio > 0) std::printf("ratio %s %zu B: openssl / zavo = %.2f\n", operation, size, ratio);
    }
  }
  return 0;
}
