/*
 * Assembles a glTF binary in memory: the vertex arrays, the indices and a PNG are joined into one
 * buffer, a JSON text describes them by offset, and a header with two chunks wraps both. The
 * offsets in the JSON are written out as numbers, so the arrays must keep their order and sizes.
 */
#include "support/application/testavatar.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"

#include <boost/algorithm/string/replace.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
template <class T>
std::string Bytes(const std::vector<T>& values)
{
    // Copies the values as they lie in memory, so the result is little-endian, as glTF requires,
    // only on a little-endian machine.
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

std::string GreenPNG()
{
    Raster image = Raster::ConstructEmpty(Raster::RGBA8, {2, 2, 1});
    for (int i = 0; i < 4; ++i)
        std::memcpy(image.GetData() + 4 * i, "\x20\xe0\x40\xff", 4);
    return Bytes(EncodePNG(image));
}
} // namespace

std::string MakeTestAvatar(const std::string& from, const std::string& to)
{
    const float h = 0.2f, y = 0.648f;
    // The parts take 48, 32, 48 and 12 bytes, so they start at 0, 48, 80 and 128, and the PNG
    // follows at 140.
    std::string data = Bytes<float>({-h, y - h, 0, h, y - h, 0, h, y + h, 0, -h, y + h, 0}) +
                       Bytes<float>({0, 1, 1, 1, 1, 0, 0, 0}) +
                       Bytes<float>({0, .3f, 0, 0, .3f, 0, 0, .3f, 0, 0, .3f, 0}) + Bytes<uint16_t>({0, 1, 2, 0, 2, 3});
    const std::string png = GreenPNG();
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
        "nodes":[{"translation":[0,0,0],"children":[1]},{"mesh":0}],
        "buffers":[{"byteLength":)" +
                       std::to_string(data.size() + png.size()) + R"(}],
        "bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
            {"buffer":0,"byteOffset":80,"byteLength":48},{"buffer":0,"byteOffset":128,"byteLength":12},
            {"buffer":0,"byteOffset":140,"byteLength":)" +
                       std::to_string(png.size()) + R"(}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},
            {"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
            {"bufferView":2,"componentType":5126,"count":4,"type":"VEC3"},
            {"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"}],
        "images":[{"bufferView":4,"mimeType":"image/png"}],
        "textures":[{"source":0}],
        "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"targets":[{"POSITION":2}],
            "indices":3,"material":0}]}]})";
    // Replaced before the lengths are taken, so `to` may differ in length from `from`.
    boost::replace_first(json, from, to);
    data += png;
    // glTF chunks must end on a multiple of four bytes: 141 becomes 144. JSON is padded with
    // spaces and binary data with zeros.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    data.resize((data.size() + 3) / 4 * 4);
    // The 28 bytes are the 12 of the file header and 8 for each of the two chunk headers. The
    // sizes must be the padded ones.
    return "glTF" + Bytes<uint32_t>({2, uint32_t(28 + json.size() + data.size()), uint32_t(json.size())}) + "JSON" +
           json + Bytes<uint32_t>({uint32_t(data.size()), 0x004E4942}) + data;
}
