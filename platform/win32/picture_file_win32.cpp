// Pictures through the Windows Imaging Component.
#include "picture_file_win32.hpp"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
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

// The imaging component has no memory budget of its own: a picture of any number of pixels within
// the longest side is decoded where memory allows.
constexpr std::int64_t kNoPixelLimit = std::int64_t{kLargestPictureSide} * kLargestPictureSide;

std::string Failed(const char *step, HRESULT result) {
    char text[64];
    wsprintfA(text, "%s failed (0x%08lx)", step, static_cast<unsigned long>(result));
    return text;
}

// The size the file's JPEG frame header declares, if it reads as one.
std::optional<DeclaredSize> DeclaredJpegSize(const std::string &path) {
    std::FILE *file = OpenForReading(path);
    if (!file)
        return std::nullopt;
    const auto size =
        JpegDeclaredSize({[file] { return std::fgetc(file); },
                          [file](long count) { return std::fseek(file, count, SEEK_CUR) == 0; }});
    std::fclose(file);
    return size;
}

// Why the file is refused before the imaging component reads any of it, or nothing.
std::optional<std::string> RefusedBeforeReading(const std::string &path) {
    std::optional<std::int64_t> size;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data))
        size = static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    std::FILE *file = OpenForReading(path);
    ReadBytes read;
    if (file)
        read = [file](char *buffer, std::size_t room) { return std::fread(buffer, 1, room, file); };
    auto refused = RefusedUnread(size, read);
    if (file)
        std::fclose(file);
    return refused;
}

} // namespace

Picture DecodePicture(const std::string &path, std::string &why) {
    // COM stays initialised on this thread for the program's life: the factory is asked for each
    // picture, and the saver ends with its process.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    // A declared size of 0 is left to the imaging component, which may find the height later.
    if (const auto declared = DeclaredJpegSize(path);
        declared && !PictureSizeFits(std::max<std::uint32_t>(declared->width, 1),
                                     std::max<std::uint32_t>(declared->height, 1), kNoPixelLimit)) {
        why = DeclaredSizeWhy(declared->width, declared->height);
        return {};
    }
    if (auto refused = RefusedBeforeReading(path)) {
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
    if (!PictureSizeFits(width, height, kNoPixelLimit)) {
        why = DeclaredSizeWhy(width, height);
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
