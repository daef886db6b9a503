// JPEG on Windows through the system's own decoder, the Windows Imaging
// Component: libjpeg is not built for Windows in Debian, and stb_image's
// JPEG reader is not safe on crafted files. The frame's size is checked
// before any pixel is decoded; WIC converts every JPEG colour form (grey,
// YCbCr, CMYK) to 24-bit BGR. WIC offers no hook between scans, so the work
// of a progressive file is bounded before decoding: every scan may walk all
// the pixels once, and the scans are counted by their start markers (a
// 0xFF byte inside the coded data is always followed by a stuffed zero, so
// FF DA only ever starts a scan or lies in a marker segment, which only
// counts too high).
#include "bitmap/PictureDecoder.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <string>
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

namespace {

uint64_t scanStarts(const uint8_t* data, std::size_t size) {
    uint64_t scans = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) ++scans;
    return scans;
}

std::optional<BitmapPicture> unreadable(ReadDiagnostics* diag, const char* why) {
    if (diag) diag->fail(ReadProblem::PictureUnreadable, why);
    return std::nullopt;
}

}  // namespace

std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                        ReadDiagnostics* diag) {
    if (!data || size == 0 || size > UINT_MAX) return unreadable(diag, "no JPEG data");
    ComScope com;
    if (!com.usable()) return unreadable(diag, "the system's picture decoder is not available");
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))))
        return unreadable(diag, "the system's picture decoder is not available");
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return unreadable(diag, "the system's picture decoder is not available");
    Com<IWICBitmapDecoder> decoder;
    // Only the JPEG decoder: the bytes were recognised as JPEG by their start.
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)))
        return unreadable(diag, "damaged JPEG");
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out()))) return unreadable(diag, "damaged JPEG");
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0) return unreadable(diag, "damaged JPEG");
    if (w > INT32_MAX || h > INT32_MAX || uint64_t(w) * uint64_t(h) > maxPixels) {
        refuseSize(diag, w, h, maxPixels);
        return std::nullopt;
    }
    const uint64_t scans = scanStarts(data, size);
    if (scans > uint64_t(kMaxJpegScans) || scans * uint64_t(w) * uint64_t(h) > kJpegWorkPerPixel * maxPixels) {
        if (diag) diag->fail(ReadProblem::TooLarge, std::to_string(scans) + " scans of " + std::to_string(w) +
                                                        " x " + std::to_string(h) + " pixels");
        return std::nullopt;
    }
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return unreadable(diag, "damaged JPEG");
    std::optional<BitmapPicture> pic = makeBitmapPicture(static_cast<int32_t>(w), static_cast<int32_t>(h), maxPixels);
    if (!pic) return std::nullopt;
    const UINT stride = (3 * w + 3) & ~3u;
    std::vector<BYTE> row(stride);
    for (UINT y = 0; y < h; ++y) {
        WICRect line{0, static_cast<INT>(y), static_cast<INT>(w), 1};
        if (FAILED(converter->CopyPixels(&line, stride, stride, row.data()))) return unreadable(diag, "damaged JPEG");
        const int32_t target = static_cast<int32_t>(h - 1 - y);  // rows come top first
        for (UINT x = 0; x < w; ++x)
            pic->set(static_cast<int32_t>(x), target, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return pic;
}

}  // namespace tarv
