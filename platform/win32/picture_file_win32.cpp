// Pictures through the Windows Imaging Component.
#include "picture_file_win32.hpp"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "scenes/picture_limits.hpp"
#include "system_library_win32.hpp"
#include "text_win32.hpp"

namespace glimmer::win32 {

namespace {

// Releases a COM interface when it goes out of scope.
template <class T> class Com {
  public:
    Com() = default;
    ~Com() {
        if (p_)
            p_->Release();
    }
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;
    T **Out() { return &p_; }
    T *operator->() const { return p_; }
    T *Get() const { return p_; }

  private:
    T *p_ = nullptr;
};

// The file at a UTF-8 path, opened for reading.
std::FILE *OpenForReading(const std::string &path) {
    return _wfopen(Utf8ToWide(path).c_str(), L"rb");
}

// WICConvertBitmapSource, from the system folder's imaging library (no known DLL).
HRESULT ConvertBitmapSource(REFWICPixelFormatGUID format, IWICBitmapSource *source,
                            IWICBitmapSource **converted) {
    static const auto convert = SystemFunction<decltype(&WICConvertBitmapSource)>(
        L"windowscodecs.dll", "WICConvertBitmapSource");
    if (!convert)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return convert(format, source, converted);
}

std::string Failed(const char *step, HRESULT result) {
    char text[64];
    wsprintfA(text, "%s failed (0x%08lx)", step, static_cast<unsigned long>(result));
    return text;
}

// The size a JPEG file's frame header declares, read from its markers without decoding anything
// (the imaging component may decode the whole frame before it tells the size). Nothing for a
// file that does not read as a JPEG up to its frame header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> DeclaredJpegSize(const std::string &path) {
    std::FILE *file = OpenForReading(path);
    if (!file)
        return std::nullopt;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    const auto byte = [file] { return std::fgetc(file); };
    if (byte() == 0xFF && byte() == 0xD8) {
        for (int markers = 0; markers < 4096; ++markers) {
            int marker = byte();
            if (marker != 0xFF)
                break;
            while (marker == 0xFF)
                marker = byte(); // fill bytes
            if (marker == EOF || marker == 0xD9 || marker == 0xDA)
                break; // the image's end, or its data, before any frame header
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue; // markers without a length
            const int high = byte(), low = byte();
            if (high == EOF || low == EOF)
                break;
            const long length = high << 8 | low;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            if (frame) {
                int b[5];
                for (int &v : b)
                    v = byte();
                if (b[4] != EOF)
                    size = {static_cast<std::uint32_t>(b[3] << 8 | b[4]),
                            static_cast<std::uint32_t>(b[1] << 8 | b[2])};
                break;
            }
            if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0)
                break;
        }
    }
    std::fclose(file);
    return size;
}

// Why the file is refused before the imaging component reads any of it, or nothing: a file of
// gigabytes, or a JPEG with more scans than the decoder should be given (each scan is a pass over
// the whole picture).
std::optional<std::string> RefusedUnread(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) {
        const std::int64_t size =
            static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        if (size > kLargestPictureFile)
            return "file of " + std::to_string(size) + " bytes";
    }
    std::FILE *file = OpenForReading(path);
    if (!file)
        return std::nullopt;
    JpegScanCount count;
    char chunk[1 << 16];
    for (std::size_t got; !count.Settled() && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        count.Feed(std::string_view(chunk, got));
    std::fclose(file);
    if (count.TooMany())
        return "more than " + std::to_string(kMostJpegScans) + " scans";
    return std::nullopt;
}

} // namespace

Picture DecodePicture(const std::string &path, std::string &why) {
    // COM stays initialised on this thread for the program's life: the factory is asked for each
    // picture, and the saver ends with its process.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    if (const auto declared = DeclaredJpegSize(path);
        declared &&
        (declared->first > kLargestPictureSide || declared->second > kLargestPictureSide)) {
        why = "declared size " + std::to_string(declared->first) + " x " +
              std::to_string(declared->second);
        return {};
    }
    if (auto refused = RefusedUnread(path)) {
        why = std::move(*refused);
        return {};
    }
    Com<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.Out()));
    if (FAILED(hr)) {
        why = Failed("the imaging component", hr);
        return {};
    }
    const std::wstring wide = Utf8ToWide(path);
    Com<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                            WICDecodeMetadataCacheOnDemand, decoder.Out());
    if (FAILED(hr)) {
        why = Failed("opening", hr);
        return {};
    }
    Com<IWICBitmapFrameDecode> frame;
    if (hr = decoder->GetFrame(0, frame.Out()); FAILED(hr)) {
        why = Failed("reading the first frame", hr);
        return {};
    }
    UINT width = 0, height = 0;
    if (hr = frame->GetSize(&width, &height); FAILED(hr)) {
        why = Failed("reading the size", hr);
        return {};
    }
    if (width == 0 || height == 0 || width > kLargestPictureSide || height > kLargestPictureSide) {
        why = "declared size " + std::to_string(width) + " x " + std::to_string(height);
        return {};
    }
    Com<IWICBitmapSource> converted;
    if (hr = ConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.Get(), converted.Out());
        FAILED(hr)) {
        why = Failed("converting", hr);
        return {};
    }
    Picture picture;
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    try {
        picture.pixels.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc &) {
        why = "no memory for " + std::to_string(width) + " x " + std::to_string(height);
        return {};
    }
    const UINT stride = width * 4;
    if (hr = converted->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE *>(picture.pixels.data()));
        FAILED(hr)) {
        why = Failed("decoding", hr);
        return {};
    }
    for (std::uint32_t &pixel : picture.pixels)
        pixel |= 0xFF000000u;
    return picture;
}

} // namespace glimmer::win32
