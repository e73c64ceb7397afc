// Memory on the two roads where a small download can grow without end:
// - a guide package of about 500 KB whose one entry unpacks to 512 MiB, through the unpacker
//   (as the guide download list installs it);
// - a script-patch body of about 500 KB on the wire, gzip, that decodes to 512 MiB, through
//   the patcher's download from the local service (as the check hands it over).
// Counter "peak_above_start_MB": the process's peak resident memory above what it held before
// (VmHWM after resetting it through /proc/self/clear_refs); for the patch, of a later download
// in the process, and "first_download_peak_above_start_MB" of its first one. The time is of
// little interest.
//
// Packages and the home folder live under TMPDIR (about 1 GB of free space is needed).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "PeakMemory.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "sdk/patch/KSVLuaPatcher.h"
#include "sdk/patch/ZipUnpacker.h"
#include "sdk/utils/KSVJson.h"
#include "support/service/LocalService.h"
#include "MustSucceed.h"

using namespace orv::sdk;

namespace {

constexpr uint64_t kMB = 1024 * 1024;
constexpr uint64_t kLarge = 512 * kMB;

std::string gWork;

// A guide package: "info.json" and one page of 512 MiB of zeros, deflated in 1 MiB pieces.
bool writeLargeEntryPackage(const std::string& path) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    bool ok = zipOpenNewFileInZip64(zip, "info.json", &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
              zipWriteInFileInZip(zip, "{}", 2) == ZIP_OK && zipCloseFileInZip(zip) == ZIP_OK;
    ok = ok && zipOpenNewFileInZip64(zip, "pages/big.html", &info, nullptr, 0, nullptr, 0,
                                     nullptr, Z_DEFLATED, Z_BEST_COMPRESSION, 0) == ZIP_OK;
    std::vector<char> zeros(kMB);
    for (uint64_t written = 0; ok && written < kLarge; written += kMB)
        ok = zipWriteInFileInZip(zip, zeros.data(), static_cast<unsigned>(zeros.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// 512 MiB of zeros as one gzip stream, made in 1 MiB pieces.
std::string gzippedZeros() {
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::vector<unsigned char> zeros(kMB), out(256 * 1024);
    std::string gz;
    for (uint64_t fed = 0; fed <= kLarge; fed += kMB) {
        bool last = fed == kLarge;
        s.next_in = zeros.data();
        s.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
        do {
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            gz.append(reinterpret_cast<char*>(out.data()), out.size() - s.avail_out);
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    return gz;
}

void BM_UnpackPackageWithOneEntryOf512MiB(benchmark::State& state) {
    std::string package = orv::joinPath(gWork, "pkg.zip");
    if (!writeLargeEntryPackage(package)) {
        state.SkipWithError("cannot write the package");
        return;
    }
    std::string folder = orv::joinPath(gWork, "pkg");
    bool unpacked = false;
    uint64_t peakKB = 0;
    for (auto _ : state) {
        uint64_t before = bench::statusKB("VmRSS:");
        bench::resetPeak();
        unpacked = static_cast<bool>(unpackZipArchive(package, folder));
        uint64_t peak = bench::statusKB("VmHWM:");
        peakKB = peak > before ? peak - before : 0;
        orv::bench::mustSucceed(orv::removeItem(folder));
    }
    state.counters["package_KB"] = static_cast<double>(orv::fileSize(package).value_or(0)) / 1024.0;
    state.counters["unpacked"] = unpacked ? 1 : 0;
    state.counters["peak_above_start_MB"] = static_cast<double>(peakKB) / 1024.0;
    orv::bench::mustSucceed(orv::removeItem(package));
}

void BM_PatchBodyInflatingTo512MiB(benchmark::State& state) {
    auto gz = std::make_shared<const std::string>(gzippedZeros());
    orv::test::LocalService service;
    if (gz->empty() || !service.start()) {
        state.SkipWithError("cannot serve the body");
        return;
    }
    service.setVerifySignatures(false);
    service.on("GET", "/patches/inflating.zip", [gz](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = *gz;
        reply.contentType = "application/zip";
        reply.headers.emplace_back("Content-Encoding", "gzip");
    });
    // Whatever the patcher makes of the body, it ends in one of these lines.
    std::atomic<bool> ended{false};
    orv::setLogSink([&](orv::LogLevel, const std::string& tag, const std::string& line) {
        if (tag == "KSVLuaPatcher" &&
            (line.find("signature") != std::string::npos || line.find("larger than") != std::string::npos ||
             line.find("download failed") != std::string::npos))
            ended = true;
    });
    auto patcher = KSVLuaPatcher::sharedInstance();
    // One download's peak above what the process held before it.
    auto downloadPeakKB = [&] {
        ended = false;
        patcher->setPatchInfoJson(KSVJson::jsonWithObject(
            orv::Json{{"url", service.url("/patches/inflating.zip")}, {"sign", std::string(32, '0')}}));
        uint64_t before = bench::statusKB("VmRSS:");
        bench::resetPeak();
        patcher->downloadAndPatch();
        orv::RunLoop::main().runUntil([&] { return ended.load(); }, 300);
        uint64_t peak = bench::statusKB("VmHWM:");
        return peak > before ? peak - before : 0;
    };
    // The process's first download also pays for what the process sets up at its first use:
    // it is reported apart from a later one, which is the timed one.
    const uint64_t firstKB = downloadPeakKB();
    uint64_t peakKB = 0;
    for (auto _ : state) peakKB = downloadPeakKB();
    orv::setLogSink({});
    service.stop();
    state.counters["body_KB_on_the_wire"] = static_cast<double>(gz->size()) / 1024.0;
    state.counters["first_download_peak_above_start_MB"] = static_cast<double>(firstKB) / 1024.0;
    state.counters["peak_above_start_MB"] = static_cast<double>(peakKB) / 1024.0;
}

}  // namespace

BENCHMARK(BM_UnpackPackageWithOneEntryOf512MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PatchBodyInflatingTo512MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "orvianta-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    gWork = templ;
    std::string home = templ + "/home";
    orv::bench::mustSucceed(orv::makeDirectories(home));
    setenv("ORVIANTA_HOME", home.c_str(), 1);
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    orv::bench::mustSucceed(orv::Sandbox::prepare());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(templ, ec);
    return 0;
}
