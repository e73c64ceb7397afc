/*
 * Compresses a byte string in one zlib call, with windowBits picking the framing around the
 * deflate data.
 */
#include "support/service/Deflate.h"

#include <zlib.h>

namespace orv::test {
namespace {

std::string deflateWith(const std::string& bytes, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is an upper limit for a single Z_FINISH call, so no loop for more room is
    // needed; the text is cut to total_out afterwards.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string gzipBytes(const std::string& bytes) { return deflateWith(bytes, 15 + 16); }
std::string rawDeflate(const std::string& bytes) { return deflateWith(bytes, -MAX_WBITS); }

}  // namespace orv::test
