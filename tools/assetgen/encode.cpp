/*
 * Turns canvases, PCM samples and raw bytes into finished file contents in memory, and moves such
 * contents to and from disk. The encoders fill the caller's byte vector and report through their
 * result, so encoding and storing stay separate steps. Each call sets up and releases its own
 * library state, and nothing is kept here between calls. gzipBytes and base64 can be chained to
 * carry binary data inside a text file.
 */
#include "tools/assetgen/encode.h"

#include "engine/image.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <lame/lame.h>
#include <zlib.h>

namespace assetgen {

bool encodePng(const Canvas& cv, Bytes& out) {
    // The row description is built from a bare pointer into this vector, so the vector must
    // outlive the encoder call. The stride is in bytes, four per pixel.
    const std::vector<uint8_t> rgba = cv.rgba8();
    const engine::PixelRows rows{rgba.data(), cv.width(), cv.height(), ptrdiff_t(cv.width()) * 4,
                                 false};
    std::string error;
    return engine::encodePng(rows, true, out, error);
}

bool encodeJpeg(const Canvas& cv, int quality, Color matte, Bytes& out) {
    const std::vector<uint8_t> rgba = cv.rgba8();
    std::vector<uint8_t> rgb(size_t(cv.width()) * cv.height() * 3);
    const float m[3] = {matte.r * 255, matte.g * 255, matte.b * 255};
    for (size_t k = 0; k < size_t(cv.width()) * cv.height(); ++k) {
        // Blends by alpha and rounds to the nearest value. For example, a channel of 200 with
        // alpha 128 over a matte of 255 gives 100.4 + 127.0, stored as 227.
        const float a = rgba[k * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            rgb[k * 3 + c] = uint8_t(std::lround(rgba[k * 4 + c] * a + m[c] * (1 - a)));
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0 makes libjpeg allocate and grow the memory itself,
    // which is why it is released with free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = cv.width();
    cinfo.image_height = cv.height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality call then
    // replaces the default tables and has to come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * cv.width() * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Pointer and size are final only once compression has finished, so the copy cannot move
    // further up.
    out.assign(buffer, buffer + size);
    free(buffer);
    return true;
}

bool encodeMp3(const std::vector<int16_t>& pcm, int rate, int kbps, Bytes& out) {
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_brate(lame, kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 5);
    // That tag is a placeholder frame at the start which has to be rewritten after encoding; the
    // stream here is only appended to.
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    out.clear();
    // LAME's worst case is 1.25 bytes per sample plus 7200; the rest is spare room. One second at
    // 22050 Hz gives 27562 + 7200 + 16384 = 51146 bytes.
    std::vector<unsigned char> buf(pcm.size() * 5 / 4 + 7200 + 16384);
    std::vector<short> samples(pcm.begin(), pcm.end());
    const int n = lame_encode_buffer(lame, samples.data(), samples.data(), int(samples.size()),
                                     buf.data(), int(buf.size()));
    // Only a negative count is an error. Zero is valid, because LAME holds samples back until it
    // has a whole frame.
    if (n < 0) {
        lame_close(lame);
        return false;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    // Pushes out the samples still held back; without it the end of the sound would be missing.
    // The buffer can be reused because its first contents are already in the output.
    const int tail = lame_encode_flush(lame, buf.data(), int(buf.size()));
    if (tail > 0) out.insert(out.end(), buf.begin(), buf.begin() + tail);
    lame_close(lame);
    return !out.empty();
}

bool gzipBytes(const Bytes& in, Bytes& out) {
    z_stream z{};
    // Adding 16 to the window bits selects a gzip wrapper instead of a zlib one.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // Room for the worst case lets a single Z_FINISH call consume everything; the vector is cut to
    // the real length afterwards.
    out.resize(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

std::string base64(const Bytes& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes become four characters of six bits, highest first: 4D 61 6E splits into 19, 22,
    // 5, 46, giving "TWFu". Adding to i rather than subtracting from the size keeps empty input
    // from wrapping around.
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        for (int k = 3; k >= 0; --k) out += table[(v >> (6 * k)) & 63];
    }
    // One or two bytes may be left, padded with zero bits and then '=' to four characters: a lone
    // 4D becomes "TQ==".
    if (i + 1 == in.size()) {
        const uint32_t v = in[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Writes beside the target and renames at the end, so a failed write never leaves a half-written
// file under the final name.
bool writeFile(const std::string& path, const Bytes& data) {
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing comes first in the test so that the file is closed even after a short write. Its
    // result counts because buffered data may fail only at that point.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The old contents of data are dropped only once the file is open, so a failed open leaves them
// untouched.
bool readFile(const std::string& path, Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    data.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

} // namespace assetgen
