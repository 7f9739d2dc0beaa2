// libFuzzer target for LoadJpegImage. Each input is written to a file, which the loader then
// opens by name as the programs open theirs. The same bytes are also decoded here with libjpeg
// from memory: the loader must accept exactly the files that decode to 256 x 256 pixels of
// 3 components, and deliver the pixels of that decode.
//
// libjpeg is Debian's prebuilt shared library, without coverage instrumentation, so the edges
// libFuzzer counts are only the loader's and this driver's. To steer by what libjpeg meets in
// a file, the decode here records the sequence of libjpeg's messages (trace, warning and
// error codes: one for each marker read and each fault found) as pairs of consecutive codes
// in libFuzzer's extra counters, which it takes as features beside the edges.
//
// The loader ends the process with exit(1) on every unfit file, and libjpeg's standard error
// manager does the same from inside the shared library. That is the loader's normal answer to
// a bad file, but libFuzzer takes a target that exits for a crash. So this binary defines
// exit() itself: a definition in the executable is the one the dynamic linker binds every
// reference to, libjpeg's included, while the loader's source stays as it is. During a load,
// exit(1) does for the loader what ending the process would (flush standard output, close its
// file, free its decompression record) and jumps back to the driver; any other status during
// a load aborts, as a finding; outside a load, exit goes on to the C library's.
// The linker's --wrap of jpeg_CreateDecompress and jpeg_stdio_src shows the driver which
// record and which stream the loader is using.
//
// The messages go where the loader sends them; scripts/fuzz runs libFuzzer with
// -close_fd_mask=3, which discards the target's standard output and error but not
// libFuzzer's reports nor the sanitizers', where the driver's own findings go too.

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "jpegload.h"

// The sanitizers' report stream, which libFuzzer keeps open when -close_fd_mask closes the
// target's standard error. Absent from the coverage build, which has no sanitizer.
extern "C" __attribute__((weak)) void __sanitizer_report_error_summary(const char* summary);

namespace {

[[noreturn]] void Fault(const char* what)
{
    if (__sanitizer_report_error_summary != nullptr)
        __sanitizer_report_error_summary(what);
    else
        std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string folder;
std::string input;                // the file the loader reads
bool loading = false;             // inside LoadJpegImage
jmp_buf back;
j_decompress_ptr record = nullptr;
FILE* stream = nullptr;
unsigned long loaded = 0, refused = 0;

GLubyte texels[256][256][3];
unsigned char reference[256 * 768];

// Pairs (previous message, message) of libjpeg's codes, which all lie below 256.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t messages[256 * 256];
unsigned previous = 0;

void Note(int code)
{
    const unsigned c = static_cast<unsigned>(code) & 0xFF;
    uint8_t& n = messages[previous << 8 | c];
    if (n < 255)
        n++;
    previous = c;
}

struct ReferenceError {
    jpeg_error_mgr mgr;
    jmp_buf back;
};

[[noreturn]] void ReferenceFails(j_common_ptr cinfo)
{
    Note(cinfo->err->msg_code);
    longjmp(reinterpret_cast<ReferenceError*>(cinfo->err)->back, 1);
}

// Every trace and warning passes here, whatever the trace level; none is printed.
void Observe(j_common_ptr cinfo, int)
{
    Note(cinfo->err->msg_code);
}

// libjpeg's default decode of the bytes, with an error manager that returns: false unless it
// gives 256 x 256 pixels of 3 components. The bytes come through a stdio stream, as the
// loader reads its file: on some broken files libjpeg's decode depends on how its source
// hands it the bytes, and its memory source (all at once) then gives other pixels than its
// stdio source (4 096 bytes a read), which would blame the loader for libjpeg's buffering.
bool DecodeReference(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    ReferenceError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ReferenceFails;
    err.mgr.emit_message = Observe;
    previous = 0;
    // glibc opens an empty buffer as a stream at its end, as an empty file.
    static uint8_t none = 0;
    FILE* bytes = fmemopen(data != nullptr ? const_cast<uint8_t*>(data) : &none, size, "rb");
    if (bytes == nullptr)
        Fault("loader_fuzz: fmemopen failed");
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.back)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(bytes);
        return false;
    }
    jpeg_stdio_src(&cinfo, bytes);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.image_width != 256 || cinfo.image_height != 256 || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(bytes);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reference + cinfo.output_scanline * 768;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(bytes);
    return true;
}

void WriteInput(const uint8_t* data, size_t size)
{
    const int fd = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        Fault("loader_fuzz: cannot write the input file");
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            Fault("loader_fuzz: cannot write the input file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

void SaveCounts()
{
    if (const char* f = std::getenv("GX42_FUZZ_COUNTS")) {
        if (FILE* out = std::fopen(f, "a")) {
            std::fprintf(out, "loaded %lu refused %lu\n", loaded, refused);
            std::fclose(out);
        }
    }
}

}  // namespace

extern "C" void __real_jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t size);
extern "C" void __real_jpeg_stdio_src(j_decompress_ptr cinfo, FILE* file);

extern "C" void __wrap_jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t size)
{
    if (loading)
        record = cinfo;
    __real_jpeg_CreateDecompress(cinfo, version, size);
}

extern "C" void __wrap_jpeg_stdio_src(j_decompress_ptr cinfo, FILE* file)
{
    if (loading)
        stream = file;
    __real_jpeg_stdio_src(cinfo, file);
}

extern "C" void exit(int status) noexcept
{
    if (loading) {
        if (status != 1)
            Fault("loader_fuzz: the loader called exit with a status other than 1");
        std::fflush(stdout);
        // libjpeg's error manager has destroyed the record already; a second destroy is a
        // no-op. The loader's own exits leave both the record and the stream open.
        if (record != nullptr)
            jpeg_destroy_decompress(record);
        if (stream != nullptr)
            std::fclose(stream);
        longjmp(back, 1);
    }
    SaveCounts();
    if (!input.empty()) {
        unlink(input.c_str());
        rmdir(folder.c_str());
    }
    using Exit = void (*)(int);
    const auto real = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    real(status);
    __builtin_unreachable();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/loader_fuzz.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        Fault("loader_fuzz: cannot make a temporary folder");
    folder = pattern;
    input = folder + "/input.jpg";
    // A buffer of its own, so that stdout's first use allocates nothing: libFuzzer runs an
    // input again, looking for a leak, when it allocated more than it freed.
    static char buffer[BUFSIZ];
    std::setvbuf(stdout, buffer, _IOLBF, sizeof buffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput(data, size);
    const bool fit = DecodeReference(data, size);
    std::memset(texels, 0, sizeof texels);
    record = nullptr;
    stream = nullptr;
    loading = true;
    if (setjmp(back) != 0) {
        loading = false;
        refused++;
        if (fit)
            Fault("loader_fuzz: the loader refused a file that libjpeg decodes to 256 x 256 x 3");
        return 0;
    }
    LoadJpegImage(input.c_str(), texels);
    loading = false;
    loaded++;

    if (!fit)
        Fault("loader_fuzz: the loader accepted a file that is not 256 x 256 x 3 to libjpeg");
    if (std::memcmp(texels, reference, sizeof reference) != 0)
        Fault("loader_fuzz: the loaded texels differ from libjpeg's decode");
    return 0;
}
