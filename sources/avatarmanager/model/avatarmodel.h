#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Avatar
{
/// A binary glTF model that came from another user, and has been checked so that it can be bound and drawn as it is.
///
/// It refers to no other file. Every index it holds is in range, and every accessor that is drawn lies within its
/// buffer; the first primitive of each mesh is indexed, has a material and a known mode, and its morph targets hold
/// positions; every texture has decoded pixels. Nodes form trees.
struct Model
{
    tinygltf::Model file;
    /// The scene to draw.
    int scene = 0;
};

/// The name of the cached file for an avatar address and version: the address's last part up to its last dot, the
/// version and ".glb".
std::string GetCacheName(const std::string& url, int version);

/// Null, with the reason, for a file that is not a model as `Model` describes.
std::unique_ptr<Model> LoadModel(const std::string& bytes, std::string& error, std::string& warning);

/// The bytes of a buffer view as the GPU gets them: those of the file, with the values of sparse accessors put in.
std::vector<uint8_t> GetViewBytes(const Model& model, int view);

/// Components in an element of an accessor type: 1 to 4 for scalars and vectors, else 0.
int GetComponentCount(int type);
} // namespace Avatar
