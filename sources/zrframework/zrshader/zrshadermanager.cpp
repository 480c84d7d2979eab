/*
 * Hands out shader programs from one map keyed by file names and defines, loading a program when
 * its entry is not alive yet. Drawing and compute programs share the map, and Open finds their
 * files under the base folder. The folder is not part of the key, so set it before the first
 * request: programs already built do not follow a later change.
 */
#include "zrframework/zrshader/zrshadermanager.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

namespace ZR
{
ShaderManager* ShaderManager::GetInstance()
{
    // Never destroyed: at exit the driver may be unloaded already, and the programs have gone with their context.
    static auto* instance = new ShaderManager;
    return instance;
}

Program* ShaderManager::GetProgram(const std::string& fragmentFile, const std::string& vertexFile,
                                   const std::string& geometryFile)
{
    return GetProgram("", fragmentFile, vertexFile, geometryFile);
}

Program* ShaderManager::GetProgram(const std::string& defines, const std::string& fragmentFile,
                                   const std::string& vertexFile, const std::string& geometryFile)
{
    // Fragment file "a", vertex file "b", no geometry file and defines "A;B=1" give
    // "FS:a;VS:b;GS:;D:A;B=1". Compute keys start with "CS:", so the two kinds cannot collide.
    const std::string key = "FS:" + fragmentFile + ";VS:" + vertexFile + ";GS:" + geometryFile + ";D:" + defines;
    // A new key gets an empty program here. Map entries stay where they are when others are added,
    // so the returned pointer remains good.
    Program& program = m_programs[key];
    if (!program.IsAlive())
        program.LoadFromFiles(defines, key, Open(vertexFile), Open(fragmentFile),
                              geometryFile.empty() ? FileHandle() : Open(geometryFile));
    return &program;
}

Program* ShaderManager::GetComputeProgram(const std::string& computeFile) { return GetComputeProgram("", computeFile); }

Program* ShaderManager::GetComputeProgram(const std::string& defines, const std::string& computeFile)
{
    const std::string key = "CS:" + computeFile + ";D:" + defines;
    Program& program = m_programs[key];
    if (!program.IsAlive())
        program.LoadComputeFromFile(defines, key, Open(computeFile));
    return &program;
}

std::string ShaderManager::ReadSource(const std::string& file) const
{
    std::string text;
    return Open(file).ReadAll(text) ? text : std::string();
}

FileHandle ShaderManager::Open(const std::string& file) const
{
    const fs::path path = fs::path(m_baseFolder) / file;
    FileHandle handle = FileSystem::OpenFile(path);
    if (!handle.Valid())
        QZERROR("Missing file: %s", path.string().c_str());
    return handle;
}
} // namespace ZR
