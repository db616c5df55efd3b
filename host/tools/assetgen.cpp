// Compresses every file of the client's build output with Brotli and writes an
// asset table for the executable: one blob (pulled in by an assembler .incbin,
// so no giant initializer has to be compiled) and a small sorted index.
//
//   kelvoria-assetgen --dist DIR --out DIR [--quality N] [--symbol NAME]
//
// Compressed files are cached under OUT/cache by content hash, so a rebuild of an
// unchanged client costs no recompression.

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path dist;
  fs::path out;
  int quality = 11;
  std::string symbol = "kelvoria_assets_blob";
};

struct Entry {
  std::string path;  // "/…", always with forward slashes
  fs::path source;
  std::string plain;
  std::string compressed;
  std::string cache_name;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Same content is not rewritten, only touched: the build tool sees a fresh output
// either way, and nothing is written twice.
void write_file(const fs::path& p, const std::string& bytes) {
  std::error_code ec;
  if (fs::exists(p, ec) && fs::file_size(p, ec) == bytes.size() && read_file(p) == bytes) {
    fs::last_write_time(p, fs::file_time_type::clock::now());
    return;
  }
  // Two workers may write the same cache entry (identical files).
  const fs::path tmp = p.string() + ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = 1469598103934665603ULL) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string compress(const std::string& plain, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal; anything but plain printable ASCII goes out as an octal escape.
std::string cpp_literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
      return argv[++i];
    };
    if (a == "--dist") o.dist = next();
    else if (a == "--out") o.out = next();
    else if (a == "--quality") o.quality = std::stoi(next());
    else if (a == "--symbol") o.symbol = next();
    else throw std::runtime_error("unknown option " + a);
  }
  if (o.out.empty()) throw std::runtime_error("--out is required");
  if (o.quality < BROTLI_MIN_QUALITY || o.quality > BROTLI_MAX_QUALITY) throw std::runtime_error("bad --quality");
  return o;
}

std::vector<Entry> collect(const fs::path& dist) {
  std::vector<Entry> entries;
  if (dist.empty() || !fs::is_directory(dist)) {
    std::cerr << "kelvoria-assetgen: warning: " << dist.string() << " is not a directory; the asset table is empty\n";
    return entries;
  }
  for (const auto& item : fs::recursive_directory_iterator(dist, fs::directory_options::follow_directory_symlink)) {
    if (!item.is_regular_file()) continue;
    Entry e;
    e.source = item.path();
    e.path = "/" + fs::relative(item.path(), dist).generic_string();
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

void compress_all(std::vector<Entry>& entries, const Options& o, const fs::path& cache) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    try {
      for (std::size_t i; (i = next++) < entries.size();) {
        Entry& e = entries[i];
        e.plain = read_file(e.source);
        const std::uint64_t key =
            fnv1a(e.plain, fnv1a(std::to_string(o.quality) + ":" + std::to_string(e.plain.size()) + ":"));
        e.cache_name = hex(key) + ".br";
        const fs::path cached = cache / e.cache_name;
        std::error_code ec;
        if (fs::exists(cached, ec)) {
          e.compressed = read_file(cached);
        } else {
          e.compressed = compress(e.plain, o.quality);
          write_file(cached, e.compressed);  // a new entry, never a rewrite
        }
      }
    } catch (...) {
      std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  // Two workers at most: the build shares a small machine.
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
  std::vector<std::jthread> workers;
  for (unsigned i = 1; i < n; ++i) workers.emplace_back(work);
  work();
  workers.clear();
  if (failure) std::rethrow_exception(failure);
}

void prune_cache(const fs::path& cache, const std::vector<Entry>& entries) {
  std::set<std::string> keep;
  for (const auto& e : entries) keep.insert(e.cache_name);
  for (const auto& item : fs::directory_iterator(cache)) {
    if (!keep.count(item.path().filename().string())) fs::remove(item.path());
  }
}

void emit(const std::vector<Entry>& entries, const Options& o) {
  std::string blob;
  std::ostringstream index;
  index << "// Generated by kelvoria-assetgen from " << o.dist.generic_string() << "; do not edit.\n"
        << "#include <array>\n#include <cstdint>\n\n#include \"kelvoria/host/assets.hpp\"\n\n"
        << "extern \"C\" const std::uint8_t " << o.symbol << "[];\n"
        << "extern \"C\" const std::uint8_t " << o.symbol << "_end[];\n\n"
        << "namespace kelvoria::host {\n\nnamespace {\n\n"
        << "constexpr std::array<AssetRecord, " << entries.size() << "> kRecords{{\n";
  for (const auto& e : entries) {
    index << "    {" << cpp_literal(e.path) << ", " << blob.size() << "u, " << e.compressed.size() << "u, "
          << e.plain.size() << "u},\n";
    blob += e.compressed;
  }
  index << "}};\n\n}  // namespace\n\n"
        << "const AssetTable& embedded_assets() {\n"
        << "  static const AssetTable table = AssetTable::from_static(\n"
        << "      {" << o.symbol << ", static_cast<std::size_t>(" << o.symbol << "_end - " << o.symbol << ")},\n"
        << "      kRecords);\n"
        << "  return table;\n}\n\n}  // namespace kelvoria::host\n";

  const fs::path blob_path = fs::absolute(o.out / "assets_blob.bin");
  std::ostringstream asm_src;
  asm_src << "/* Generated by kelvoria-assetgen; do not edit. */\n"
          << "  .section .rodata." << o.symbol << ",\"a\",@progbits\n"
          << "  .balign 16\n"
          << "  .globl " << o.symbol << "\n  .type " << o.symbol << ", @object\n"
          << o.symbol << ":\n"
          << "  .incbin " << cpp_literal(blob_path.string()) << "\n"
          << "  .globl " << o.symbol << "_end\n"
          << o.symbol << "_end:\n"
          << "  .byte 0\n"
          << "  .size " << o.symbol << ", . - " << o.symbol << "\n"
          << "  .section .note.GNU-stack,\"\",@progbits\n";

  write_file(o.out / "assets_blob.bin", blob);
  write_file(o.out / "assets_blob.S", asm_src.str());
  write_file(o.out / "assets_index.cpp", index.str());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    const fs::path cache = o.out / "cache";
    fs::create_directories(cache);
    auto entries = collect(o.dist);
    compress_all(entries, o, cache);
    prune_cache(cache, entries);
    emit(entries, o);
    std::size_t plain = 0, stored = 0;
    for (const auto& e : entries) {
      plain += e.plain.size();
      stored += e.compressed.size();
    }
    std::cout << "kelvoria-assetgen: " << entries.size() << " files, " << plain << " bytes -> " << stored << " bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kelvoria-assetgen: " << e.what() << "\n";
    return 1;
  }
}
