"""What the application says of itself: its notices, build information, icon and splash screen."""
import json

from PIL import Image

from assetkit import svg, write

LIBRARIES = [
    ("Assimp", "BSD-3-Clause", "https://www.assimp.org"),
    ("Boost", "BSL-1.0", "https://www.boost.org"),
    ("Bootstrap Icons", "MIT", "https://icons.getbootstrap.com"),
    ("c-blosc", "BSD-3-Clause", "https://www.blosc.org"),
    ("DCMTK", "BSD-3-Clause", "https://dcmtk.org"),
    ("Dear ImGui", "MIT", "https://github.com/ocornut/imgui"),
    ("DejaVu fonts", "Bitstream-Vera", "https://dejavu-fonts.github.io"),
    ("FFmpeg", "GPL-2.0-or-later", "https://ffmpeg.org"),
    ("FreeType", "FTL", "https://freetype.org"),
    ("GLFW", "Zlib", "https://www.glfw.org"),
    ("GLM", "MIT", "https://github.com/g-truc/glm"),
    ("HDF5", "BSD-3-Clause", "https://www.hdfgroup.org"),
    ("JsonCpp", "MIT", "https://github.com/open-source-parsers/jsoncpp"),
    ("Lato fonts", "OFL-1.1", "https://www.latofonts.com"),
    ("LevelDB", "BSD-3-Clause", "https://github.com/google/leveldb"),
    ("libcurl", "curl", "https://curl.se"),
    ("libepoxy", "MIT", "https://github.com/anholt/libepoxy"),
    ("libjpeg-turbo", "IJG", "https://libjpeg-turbo.org"),
    ("libpng", "Libpng", "http://www.libpng.org"),
    ("libsodium", "ISC", "https://libsodium.org"),
    ("LibTIFF", "libtiff", "https://libtiff.gitlab.io/libtiff"),
    ("LZ4", "BSD-2-Clause", "https://lz4.org"),
    ("Open CASCADE Technology", "LGPL-2.1-only", "https://dev.opencascade.org"),
    ("OpenAL Soft", "LGPL-2.0-or-later", "https://openal-soft.org"),
    ("OpenJPEG", "BSD-2-Clause", "https://www.openjpeg.org"),
    ("OpenSSL", "Apache-2.0", "https://www.openssl.org"),
    ("OpenXR", "Apache-2.0", "https://www.khronos.org/openxr"),
    ("PocketSphinx", "BSD-2-Clause", "https://cmusphinx.github.io"),
    ("pugixml", "MIT", "https://pugixml.org"),
    ("SQLite", "Public domain", "https://sqlite.org"),
    ("stb", "MIT", "https://github.com/nothings/stb"),
    ("TinyGLTF", "MIT", "https://github.com/syoyo/tinygltf"),
    ("tinyobjloader", "MIT", "https://github.com/tinyobjloader/tinyobjloader"),
    ("wwPDB Chemical Component Dictionary", "CC0-1.0", "https://www.wwpdb.org/data/ccd"),
    ("xxHash", "BSD-2-Clause", "https://xxhash.com"),
    ("zlib", "Zlib", "https://zlib.net"),
]

# A cube with one octant picked out, in a square of 128.
MARK = """
<g stroke="#12151b" stroke-width="3" stroke-linejoin="round">
  <path d="M64 8 112 36 64 64 16 36Z" fill="#56627a"/>
  <path d="M16 36 64 64V120L16 92Z" fill="#3a4354"/>
  <path d="M112 36 64 64V120L112 92Z" fill="#2a3140"/>
  <path d="M64 36 88 50 64 64 40 50Z" fill="#8fe3ff"/>
  <path d="M40 50 64 64V92L40 78Z" fill="#3cb8e6"/>
  <path d="M88 50 64 64V92L88 78Z" fill="#2189b3"/>
</g>"""


def picture(width, height, body):
    document = f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">{body}</svg>'
    return Image.fromarray(svg.render(document))


write("buildInfo.txt", "BUILD: local\n")
write("licenses.json", json.dumps({
    "version": "1",
    "revisionDate": "2026-12-26",
    "TevoranLibs": [dict(zip(("name", "license", "website"), library)) for library in LIBRARIES]}, indent=2))

picture(128, 128, MARK).save("Icon.png")
picture(520, 220, f"""
<rect width="520" height="220" rx="14" fill="#12151b"/>
<g transform="translate(40 46)">{MARK}</g>
<g font-family="DejaVu Sans">
  <text x="196" y="114" font-size="56" fill="#eef1f6">Tevoran</text>
  <text x="199" y="148" font-size="17" fill="#8a94a6">Image volumes of any size</text>
</g>""").save("SplashScreen.png")
