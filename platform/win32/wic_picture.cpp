// Pictures through the Windows Imaging Component.
#include "wic_picture.hpp"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <new>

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

std::wstring Wide(const std::string &text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

std::string Failed(const char *step, HRESULT result) {
    char text[64];
    wsprintfA(text, "%s failed (0x%08lx)", step, static_cast<unsigned long>(result));
    return text;
}

} // namespace

Picture DecodePicture(const std::string &path, std::string &why) {
    // COM stays initialised on this thread for the program's life: the factory is asked for each
    // picture, and the saver ends with its process.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.Out()));
    if (FAILED(hr)) {
        why = Failed("the imaging component", hr);
        return {};
    }
    const std::wstring wide = Wide(path);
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
    if (hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.Get(), converted.Out());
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
