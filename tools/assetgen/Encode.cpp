// Encode: PNG through Cairo, JPEG through libjpeg, WAV by hand, Ogg Vorbis through libvorbisenc,
// MP3 through LAME (with its gapless info frame so a looping theme joins without a gap).
#include "Encode.h"

#include <jpeglib.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace assetgen {

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------

static cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo hands over the PNG in pieces, in order; closure is the Bytes that encodePng passed in.
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

Bytes encodePng(const Image& image) {
    Bytes out;
    cairo_surface_flush(image.surface());
    cairo_surface_write_to_png_stream(image.surface(), appendBytes, &out);
    return out;
}

Bytes encodeJpeg(const Image& image, int quality) {
    cairo_surface_t* s = image.surface();
    // Drawing still pending in Cairo must reach the pixel memory before it is read directly.
    cairo_surface_flush(s);
    int w = image.width(), h = image.height();
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows may be padded, so each one is found by the stride and not by width * 4.
    int stride = cairo_image_surface_get_stride(s);

    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler has to be in place before the compressor is created, since creation can
    // already report errors.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself; it belongs to
    // the caller afterwards, hence the free below.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(w * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is why the loop has no counter of its
        // own.
        const uint32_t* px = reinterpret_cast<const uint32_t*>(data + cinfo.next_scanline * stride);
        for (int x = 0; x < w; ++x) {
            // JPEG has no alpha: pictures meant for JPEG are drawn opaque
            row[x * 3 + 0] = (px[x] >> 16) & 0xff;
            row[x * 3 + 1] = (px[x] >> 8) & 0xff;
            row[x * 3 + 2] = px[x] & 0xff;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // mem and memSize are final only once compression has finished, and the copy must be made
    // before the free.
    Bytes out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------

static int16_t toInt16(float v) {
    // Without the clamp a sample of 1.2 would become 39320, which does not fit in 16 bits. The
    // ends map to -32767 and 32767.
    v = std::clamp(v, -1.0f, 1.0f);
    return (int16_t)std::lround(v * 32767.0f);
}

static void put16(Bytes& b, uint16_t v) {
    // WAV is little-endian, so the low byte goes first on any host: 0x1234 is stored as 34 12.
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}

static void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

Bytes encodeWav(const Pcm& pcm) {
    Bytes b;
    uint32_t dataSize = (uint32_t)pcm.samples.size() * 2;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // This size counts all that follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // header, then the samples. For 1000 samples it is 2036, in a file of 2044 bytes.
    put32(b, 36 + dataSize);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, pcm.rate);
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // mono 16-bit and must change together.
    put32(b, pcm.rate * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataSize);
    for (float s : pcm.samples) put16(b, (uint16_t)toInt16(s));
    return b;
}

static void appendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

Bytes encodeOgg(const Pcm& pcm, int serial, float quality) {
    Bytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // When the encoder refuses the rate or quality, only vi exists to be cleared, and the empty
    // result makes produce report a failure.
    if (vorbis_encode_init_vbr(&vi, 1, pcm.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "quorrin-assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comment, code;
    // A decoder needs these three packets first and in this order. They are flushed to pages at
    // once so that the audio begins on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);

    const size_t chunk = 1024;
    size_t pos = 0;
    bool eos = false, ended = false;
    while (!eos) {
        // 2500 samples go in as 1024, 1024 and 452; the next pass finds n == 0 and marks the end.
        // Empty input goes straight to that mark.
        size_t n = std::min(chunk, pcm.samples.size() - pos);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input is over, so it releases its
            // last blocks and flags the final packet.
            vorbis_analysis_wrote(&vd, 0);
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, (int)n);
            std::memcpy(buffer[0], pcm.samples.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, (int)n);
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here, because the bitrate manager collects the block and hands
            // out the packets below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                // A page comes out only when enough data has gathered, so a packet often yields
                // none.
                while (ogg_stream_pageout(&os, &page) != 0) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Whatever still waits in the stream is written out, and the loop ends even if no page
        // carried the end flag.
        if (ended && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);
            eos = true;
        }
    }
    // The block and the analysis state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Bytes encodeMp3(const Pcm& pcm, int kbps) {
    Bytes out;
    lame_global_flags* gf = lame_init();
    if (!gf) return out;
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, pcm.rate);
    // Setting the output rate too keeps LAME from choosing another one and resampling.
    lame_set_out_samplerate(gf, pcm.rate);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);  // the info frame carries encoder delay and padding for gapless loops
    lame_set_write_id3tag_automatic(gf, 0);
    // The settings above take effect here, so they must all come before this call.
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return out;
    }
    std::vector<short> pcm16(pcm.samples.size());
    for (size_t i = 0; i < pcm16.size(); ++i) pcm16[i] = toInt16(pcm.samples[i]);
    // LAME's worst case is 1.25 bytes per sample plus 7200: 44100 samples need 62325 bytes.
    std::vector<unsigned char> buf(pcm16.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(gf, pcm16.data(), nullptr, (int)pcm16.size(), buf.data(), (int)buf.size());
    if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
    // LAME holds back samples until a frame is full; the flush pads and emits them. The buffer can
    // be reused because its first contents are already in out.
    n = lame_encode_flush(gf, buf.data(), (int)buf.size());
    if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
    unsigned char tag[4096];
    // The info frame is complete only after the flush. LAME reserved a frame for it at the start
    // of the output, so it is copied over those bytes and not inserted.
    size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= sizeof tag && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
    lame_close(gf);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

bool writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

bool readFile(const std::string& path, Bytes& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Cleared only once the file is open, so a failed open leaves out as it was. An empty file
    // gives true with no bytes.
    out.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

}  // namespace assetgen
