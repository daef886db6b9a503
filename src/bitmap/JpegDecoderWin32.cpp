// JPEG on Windows through the system's own decoder, the Windows Imaging
// Component: libjpeg is not built for Windows in Debian, and stb_image's
// JPEG reader is not safe on crafted files. The frame's size is checked
// before any pixel is decoded; WIC converts every JPEG colour form (grey,
// YCbCr, CMYK) to 24-bit BGR.
#include "bitmap/PictureDecoder.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <vector>

namespace tarv {

namespace {

// Releases a COM interface at the end of a scope.
template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// COM for this thread for the length of one decoding.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
    // RPC_E_CHANGED_MODE: COM is already running on this thread in another mode; usable.
    bool usable() const { return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE; }
};

}  // namespace

std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels) {
    if (!data || size == 0 || size > UINT_MAX) return std::nullopt;
    ComScope com;
    if (!com.usable()) return std::nullopt;
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))))
        return std::nullopt;
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return std::nullopt;
    Com<IWICBitmapDecoder> decoder;
    // Only the JPEG decoder: the bytes were recognised as JPEG by their start.
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)))
        return std::nullopt;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out()))) return std::nullopt;
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX ||
        uint64_t(w) * uint64_t(h) > maxPixels)
        return std::nullopt;
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    std::optional<BitmapPicture> pic = makeBitmapPicture(static_cast<int32_t>(w), static_cast<int32_t>(h), maxPixels);
    if (!pic) return std::nullopt;
    const UINT stride = (3 * w + 3) & ~3u;
    std::vector<BYTE> row(stride);
    for (UINT y = 0; y < h; ++y) {
        WICRect line{0, static_cast<INT>(y), static_cast<INT>(w), 1};
        if (FAILED(converter->CopyPixels(&line, stride, stride, row.data()))) return std::nullopt;
        const int32_t target = static_cast<int32_t>(h - 1 - y);  // rows come top first
        for (UINT x = 0; x < w; ++x)
            pic->set(static_cast<int32_t>(x), target, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return pic;
}

}  // namespace tarv
