/*
 * Compiles GLSL stages into an OpenGL program and records where its inputs are. Both build
 * routines pass a list of stages to Link, which starts from a blank object, compiles, links and
 * lists the uniforms; Build then adds the attributes. The loading routines read the files first
 * and label the program afterwards. Use compares the program with a record shared by all programs,
 * to skip needless switches.
 */
#include "zrframework/zrshader/zrshader.h"

#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrshader/zrshadersource.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace ZR
{
// The source is only a view, so the text behind it must outlive the call to Link.
struct Program::Stage
{
    GLenum type;
    std::string_view source;
};

namespace
{
// Pairs a GLSL name with the member that holds its location, so that one loop can fill them all. A
// new standard input needs both a member and a row in a table below.
struct StandardInput
{
    const char* name;
    Program::UniformInfo Program::*field;
};

constexpr StandardInput k_attributes[] = {
    {"a_pos", &Program::a_pos},         {"a_normal", &Program::a_normal},     {"a_color", &Program::a_color},
    {"a_tangent", &Program::a_tangent}, {"a_binormal", &Program::a_binormal}, {"a_alpha", &Program::a_alpha},
    {"a_uv", &Program::a_uv},           {"a_uv2", &Program::a_uv2},           {"a_weight", &Program::a_weight}};

constexpr StandardInput k_uniforms[] = {{"u_W", &Program::u_W},
                                        {"u_WV", &Program::u_WV},
                                        {"u_P", &Program::u_P},
                                        {"u_WVP", &Program::u_WVP},
                                        {"u_VP", &Program::u_VP},
                                        {"u_IWVP", &Program::u_IWVP},
                                        {"u_eyePosition", &Program::u_eyePosition},
                                        {"u_time", &Program::u_time},
                                        {"u_color", &Program::u_color},
                                        {"u_rimlight", &Program::u_rimlight},
                                        {"u_local2dTransform", &Program::u_local2dTransform},
                                        {"u_textureTransform", &Program::u_textureTransform},
                                        {"u_texture", &Program::u_texture},
                                        {"u_texture2", &Program::u_texture2},
                                        {"u_lightmap", &Program::u_lightmap},
                                        {"u_cubemap", &Program::u_cubemap},
                                        {"u_focus", &Program::u_focus},
                                        {"u_uv0", &Program::u_uv0},
                                        {"u_uvt", &Program::u_uvt},
                                        {"u_rand", &Program::u_rand}};

// Shader and program queries share one signature, so either getter fits. If the query fails, the
// result stays 0, which reads as failure or as an empty log.
GLint Query(PFNGLGETSHADERIVPROC get, GLuint object, GLenum property)
{
    GLint value = 0;
    get(object, property, &value);
    return value;
}

std::string GetInfoLog(PFNGLGETSHADERIVPROC get, PFNGLGETSHADERINFOLOGPROC getLog, GLuint object)
{
    // OpenGL counts the terminating null in this length but not in the one it returns with the
    // text: a log of 20 characters gets a buffer of 21 and is cut back to 20.
    std::string log(Query(get, object, GL_INFO_LOG_LENGTH), '\0');
    GLsizei length = 0;
    getLog(object, GLsizei(log.size()), &length, log.data());
    log.resize(length);
    return log;
}

void ReportCompilation(const ShaderText& shader, bool compiled, const std::string& log)
{
    if (!compiled)
        std::printf("\n  <----------------- ERROR ! ----------------->\n");
    if (!log.empty())
    {
        if (compiled)
            std::printf("\n  <--- Warning ! --->\n");
        // With a defineCount of 2 the listing is numbered from -2, so its fourth line is number 1;
        // with none it starts at 1.
        int number = shader.defineCount > 0 ? -shader.defineCount : 1;
        std::istringstream lines(shader.text);
        for (std::string line; std::getline(lines, line);)
            std::printf("%3d:\t%s\n", number++, line.c_str());
        std::printf("Compilation log:\n%s\n", log.c_str());
    }
    if (!compiled)
        std::printf("\n  <------------------------------------------->\n");
    std::fflush(stdout);
}

/// The shader object lives on only as part of the program.
bool CompileInto(GLuint program, GLenum type, std::string_view defines, std::string_view source)
{
    const auto read = [](const std::string& file) { return ShaderManager::GetInstance()->ReadSource(file); };
    // Includes are expanded first, and separately for each stage.
    const ShaderText shaderText = InsertDefines(defines, ExpandIncludes(source, read));
    const char* text = shaderText.text.c_str();

    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    const bool compiled = Query(glGetShaderiv, shader, GL_COMPILE_STATUS);
    ReportCompilation(shaderText, compiled, GetInfoLog(glGetShaderiv, glGetShaderInfoLog, shader));

    glAttachShader(program, shader);
    glDeleteShader(shader);
    return compiled;
}

// Reads from the start, wherever the handle stood. A missing or unreadable file gives an empty
// text, which for the geometry stage means that there is none.
std::string ReadWhole(const FileHandle& file)
{
    std::string text;
    file.Seek(0);
    return file.Valid() && file.ReadAll(text) ? text : std::string();
}

void Label(const Program& program, const std::string& name)
{
    // OpenGL rejects a label that reaches its limit, which is at least 256, so a longer name is
    // cut.
    constexpr size_t k_longestLabel = 255;
    glObjectLabel(GL_PROGRAM, program.GetProgramID(), GLsizei(std::min(name.size(), k_longestLabel)), name.c_str());
}
} // namespace

bool Program::Build(std::string_view defines, std::string_view vertex, std::string_view fragment,
                    std::string_view geometry)
{
    std::vector<Stage> stages{{GL_VERTEX_SHADER, vertex}};
    if (!geometry.empty())
        stages.push_back({GL_GEOMETRY_SHADER, geometry});
    stages.push_back({GL_FRAGMENT_SHADER, fragment});

    // Locations exist only after a successful link. After a failed one the attributes stay at -1,
    // as Link has reset them.
    if (Link(defines, stages))
        LocateAttributes();
    return m_linked;
}

bool Program::BuildCompute(std::string_view defines, std::string_view compute)
{
    const Stage stages[] = {{GL_COMPUTE_SHADER, compute}};
    return Link(defines, stages);
}

bool Program::LoadFromFiles(std::string_view defines, const std::string& name, FileHandle vertex, FileHandle fragment,
                            FileHandle geometry)
{
    // The texts are temporaries that last until Build returns, which is as long as the stages view
    // them. The label is set even after a failure, since Link creates the program object in any
    // case.
    Build(defines, ReadWhole(vertex), ReadWhole(fragment), ReadWhole(geometry));
    Label(*this, name);
    return m_linked;
}

bool Program::LoadComputeFromFile(std::string_view defines, const std::string& name, FileHandle compute)
{
    BuildCompute(defines, ReadWhole(compute));
    Label(*this, name);
    return m_linked;
}

// Resetting the whole object drops the locations, uniforms and cursor of an earlier build. Copies
// made before keep the old OpenGL program alive through their shared pointer.
bool Program::Link(std::string_view defines, std::span<const Stage> stages)
{
    *this = Program();
    m_program = std::make_shared<GLProgram>(GLProgram::Create());
    const GLuint program = m_program->Get();
    // The record may be of an earlier context, in which this name was another program's.
    s_currentProgram = k_none;

    // A failed stage doesn't end the loop, so one build reports the errors of all stages.
    bool compiled = true;
    for (const Stage& stage : stages)
        compiled &= CompileInto(program, stage.type, defines, stage.source);

    // In the compatibility profile, some drivers draw nothing unless attribute 0 comes from an array.
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);
    m_linked = compiled && Query(glGetProgramiv, program, GL_LINK_STATUS);

    if (m_linked)
        ListUniforms();
    else
        QZWARNING("Error linking program:\n%s", GetInfoLog(glGetProgramiv, glGetProgramInfoLog, program).c_str());
    return m_linked;
}

void Program::LocateAttributes()
{
    for (const auto& [name, field] : k_attributes)
        (this->*field).location = glGetAttribLocation(GetProgramID(), name);
}

void Program::ListUniforms()
{
    const GLuint program = GetProgramID();
    // The extra byte keeps the buffer from being empty when the program has no uniforms.
    std::vector<char> name(Query(glGetProgramiv, program, GL_ACTIVE_UNIFORM_MAX_LENGTH) + 1);
    const GLint uniformCount = Query(glGetProgramiv, program, GL_ACTIVE_UNIFORMS);
    for (GLint i = 0; i < uniformCount; ++i)
    {
        GLint count = 0;
        GLenum type = 0;
        glGetActiveUniform(program, i, GLsizei(name.size()), nullptr, &count, &type, name.data());
        // An array is listed once, as "name[0]" with its element count. A member of a uniform
        // block has no location, so it is listed with -1.
        m_uniforms.push_back({name.data(), {glGetUniformLocation(program, name.data()), int32_t(type), count}});
    }
    // GetUniformInfo does a binary search, so the sort must come before the lookups below.
    std::ranges::sort(m_uniforms, {}, &Uniform::name);

    for (const auto& [standardName, field] : k_uniforms)
        this->*field = GetUniformInfo(standardName);
}

void Program::Use() const
{
    // A program that did not link selects 0, which is not k_none; after a reset to k_none, the
    // next call therefore reaches OpenGL even for 0.
    const uint32_t name = m_linked ? GetProgramID() : 0;
    if (s_currentProgram != name)
        glUseProgram(name);
    s_currentProgram = name;
}

Program::UniformInfo Program::GetUniformInfo(std::string_view name) const
{
    // Other names with this beginning may be sorted between "name" and "name[0]".
    auto uniform = std::ranges::lower_bound(m_uniforms, name, std::less<>(), &Uniform::name);
    // In a search for "light", "lightColor" sorts before "light[0]": its suffix "Color" is passed
    // over, and the next suffix, "[0]", matches. If nothing matches, the result has location -1,
    // which the setters skip.
    for (; uniform != m_uniforms.end() && uniform->name.starts_with(name); ++uniform)
    {
        const std::string_view suffix = std::string_view(uniform->name).substr(name.size());
        if (suffix.empty() || suffix == "[0]")
            return uniform->info;
    }
    return {};
}

// The name and the result point into the uniform list, so they hold only until the program is
// rebuilt or assigned. The cursor belongs to the object, which allows one walk at a time.
const Program::UniformInfo* Program::NextUniform(const char*& name)
{
    if (m_cursor >= m_uniforms.size())
        return nullptr;
    const Uniform& uniform = m_uniforms[m_cursor++];
    name = uniform.name.c_str();
    return &uniform.info;
}
} // namespace ZR
