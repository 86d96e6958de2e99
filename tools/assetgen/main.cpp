// assetgen: draws every picture and synthesises every sound of the Quorrin asset store.
//
//   assetgen OUTDIR            write the whole store into OUTDIR
//   assetgen --sheet FILE.png  write a contact sheet of every picture with its name
//   assetgen --list            print every file name of the store
//
// Options: --font-dir DIR (the DejaVu fonts), --font-licence FILE (their licence text).
// The output depends only on this program and those two inputs: no clock, fixed seeds.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AssetTable.h"
#include "ContactSheet.h"
#include "Paint.h"

#ifndef ASSETGEN_FONT_DIR
#define ASSETGEN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
#ifndef ASSETGEN_FONT_LICENCE
#define ASSETGEN_FONT_LICENCE "/usr/share/doc/fonts-dejavu-core/copyright"
#endif

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: assetgen [--font-dir DIR] [--font-licence FILE] OUTDIR\n"
                 "       assetgen --web-themes DIR\n"
                 "       assetgen --sheet FILE.png\n"
                 "       assetgen --list\n");
}

// Cost order: the themes take longest, so they start first.
int weight(const AssetEntry& e) {
    std::string n = e.name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mp3") == 0) return 0;
    if (e.synth) return 1;
    return 2;
}

int writeStore(const std::string& outDir, const SystemFiles& files) {
    std::vector<const AssetEntry*> jobs;
    for (const auto& e : assetTable()) jobs.push_back(&e);
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const AssetEntry* a, const AssetEntry* b) { return weight(*a) < weight(*b); });
    std::error_code ec;
    for (const auto* e : jobs) fs::create_directories(fs::path(outDir) / fs::path(e->name).parent_path(), ec);

    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex logMutex;
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            const AssetEntry& e = *jobs[i];
            Bytes bytes;
            std::string error;
            fs::path path = fs::path(outDir) / e.name;
            if (produce(e, files, bytes, error) && writeFile(path.string(), bytes)) continue;
            if (error.empty()) error = "cannot write " + path.string();
            failures++;
            std::lock_guard<std::mutex> lock(logMutex);
            std::fprintf(stderr, "assetgen: %s: %s\n", e.name, error.c_str());
        }
    };
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    if (failures > 0) return 1;
    std::printf("assetgen: wrote %zu files to %s\n", jobs.size(), outDir.c_str());
    return 0;
}

// The looping themes as the browser's copy of the store holds them, under their store names.
int writeWebThemes(const std::string& outDir) {
    int failures = 0, written = 0;
    for (const auto& e : assetTable()) {
        if (!isTheme(e)) continue;
        const fs::path path = fs::path(outDir) / e.name;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        const Bytes bytes = encodeWebTheme(e);
        if (bytes.empty() || !writeFile(path.string(), bytes)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
            failures++;
        } else {
            written++;
        }
    }
    if (failures) return 1;
    std::printf("assetgen: wrote %d themes to %s\n", written, outDir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SystemFiles files{ASSETGEN_FONT_DIR, ASSETGEN_FONT_LICENCE};
    std::string outDir, sheet, webThemes;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--list") {
            list = true;
        } else if (a == "--web-themes" && hasValue) {
            webThemes = argv[++i];
        } else if (a == "--sheet" && hasValue) {
            sheet = argv[++i];
        } else if (a == "--font-dir" && hasValue) {
            files.fontDirectory = argv[++i];
        } else if (a == "--font-licence" && hasValue) {
            files.fontLicence = argv[++i];
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            usage();
            return 2;
        }
    }
    if (list) {
        for (const auto& e : assetTable()) std::printf("%s\n", e.name);
        return 0;
    }
    if (!webThemes.empty()) {
        if (!sheet.empty() || !outDir.empty()) {
            usage();
            return 2;
        }
        return writeWebThemes(webThemes);
    }
    if (sheet.empty() && outDir.empty()) {
        usage();
        return 2;
    }
    if (!loadFonts(files.fontDirectory)) {
        releaseFonts();
        return 1;
    }
    int status = 0;
    if (!sheet.empty()) {
        if (!writeContactSheet(sheet)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", sheet.c_str());
            status = 1;
        }
    } else {
        status = writeStore(outDir, files);
    }
    releaseFonts();
    return status;
}
