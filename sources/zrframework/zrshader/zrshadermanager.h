#pragma once

#include "zrframework/zrshader/zrshader.h"

#include <map>
#include <string>

namespace ZR
{
/// Builds each program of the data archive once. Frame thread only.
///
/// Programs are never null and live as long as the process; one that failed to build is reported once and not retried.
class ShaderManager
{
public:
    static ShaderManager* GetInstance();

    void SetBaseFolder(const std::string& folder) { m_baseFolder = folder; }

    /// `geometryFile` may be empty.
    Program* GetProgram(const std::string& fragmentFile, const std::string& vertexFile,
                        const std::string& geometryFile = "");
    Program* GetProgram(const std::string& defines, const std::string& fragmentFile, const std::string& vertexFile,
                        const std::string& geometryFile);
    Program* GetComputeProgram(const std::string& computeFile);
    Program* GetComputeProgram(const std::string& defines, const std::string& computeFile);

    /// The text of a file in the shader folder. A missing file is logged and reads as empty.
    std::string ReadSource(const std::string& file) const;

private:
    FileHandle Open(const std::string& file) const;

    std::string m_baseFolder;
    std::map<std::string, Program> m_programs;
};
} // namespace ZR
