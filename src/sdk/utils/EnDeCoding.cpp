/*
 * URL escaping, Base64 and MD5 for texts and for raw bytes, laid over the foundation's routines.
 * The two forms are not interchangeable: a text's MD5 is taken over its GB 18030 bytes up to the
 * first zero byte, while the byte form digests exactly what it is given. The text decoders refuse
 * output that is not valid UTF-8, while the byte decoder hands out whatever was decoded.
 */
#include "sdk/utils/EnDeCoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/foundation/PerThread.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

namespace {

// One converter per thread: iconv handles carry shift state and are not shareable, and
// opening one per call would cost more than digesting a short text.
class Gb18030Converter {
public:
    // A failed open leaves -1 in `cd_`, which convert() and the destructor both test before they
    // use the handle.
    Gb18030Converter() : cd_(iconv_open("GB18030", "UTF-8")) {}
    ~Gb18030Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    // The handle has a single owner; a copy would close it a second time.
    Gb18030Converter(const Gb18030Converter&) = delete;
    Gb18030Converter& operator=(const Gb18030Converter&) = delete;

    std::optional<std::string> convert(std::string_view utf8) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        // Returns the handle to its initial state, as an earlier text that failed partway may have
        // left it in another.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(utf8);
        // No character grows past twice its UTF-8 length (the worst are two-byte ones that
        // take four GB 18030 bytes), so twice the input always fits.
        std::string out(in.size() * 2 + 4, '\0');
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        // A null input makes iconv write out anything it still holds; this has to come before the
        // resize, which counts the bytes written.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        // iconv lowers `outLeft` as it writes. Two Chinese characters of three UTF-8 bytes each
        // give 16 bytes of room; four are written, 12 stay unused, and the text is cut to 4.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

// The text's GB 18030 bytes up to its first zero byte; nothing when it is not valid UTF-8.
std::optional<std::string> gb18030Bytes(std::string_view text) {
    // Without a zero byte find() gives npos and the whole text is kept.
    text = text.substr(0, text.find('\0'));
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII bytes are the same in GB 18030, so these texts, the empty one included, need no
    // converter and work even where it could not be opened.
    if (ascii) return std::string(text);
    if (!orv::isValidUtf8(text)) return std::nullopt;
    Gb18030Converter& converter = orv::perThread<Gb18030Converter>();
    return converter.convert(text);
}

std::string textMd5(std::string_view text, bool upperCase) {
    auto bytes = gb18030Bytes(text);
    // The empty result marks a failed conversion and cannot be mistaken for a digest, since even
    // an empty text has one of 32 digits.
    if (!bytes) return "";
    return orv::md5Hex(*bytes, upperCase);
}

}  // namespace

// ---- Texts -----------------------------------------------------------------------------------

std::string urlEncode(std::string_view text) { return orv::percentEncoded(text, orv::isUrlUnreserved); }

std::string stringByEscapingForURLArgument(std::string_view text) { return urlEncode(text); }

std::optional<std::string> urlDecode(std::string_view text) {
    std::string out = orv::percentDecoded(text, true);
    // Checked after unescaping because plain ASCII input can still form bad bytes, as "%FF" does.
    if (!orv::isValidUtf8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> stringByUnescapingFromURLArgument(std::string_view text) { return urlDecode(text); }

std::string base64Encode(std::string_view text) { return orv::base64Encode(text); }

std::optional<std::string> base64Decode(std::string_view text) {
    auto out = orv::base64Decode(text);
    // Decoded bytes that form no valid text count as a failure here; the span overload returns
    // them.
    if (!out || !orv::isValidUtf8(*out)) return std::nullopt;
    return out;
}

// The case of the name decides the case of the hex digits: MD5Encode gives capitals, md5Encode
// small letters.
std::string MD5Encode(std::string_view text) { return textMd5(text, true); }

std::string md5Encode(std::string_view text) { return textMd5(text, false); }

// ---- Bytes -----------------------------------------------------------------------------------

std::vector<uint8_t> base64Encode(std::span<const uint8_t> bytes) {
    std::string text = orv::base64Encode(bytes.data(), bytes.size());
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<std::vector<uint8_t>> base64Decode(std::span<const uint8_t> bytes) {
    auto out = orv::base64Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!out) return std::nullopt;
    return std::vector<uint8_t>(out->begin(), out->end());
}

// Nothing is converted or cut at a zero byte, so the UTF-8 bytes of a non-ASCII text give another
// digest than the text overload does.
std::string md5Encode(std::span<const uint8_t> bytes) {
    return orv::md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string MD5Encode(std::span<const uint8_t> bytes) {
    return orv::md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
}

}  // namespace orv::sdk
