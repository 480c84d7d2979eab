/*
 * Runs a Python script as a child process that plays the other side of a connection on a given
 * port. What it should expect or send goes on its command line, with binary data in hex, and its
 * output goes to a file named after the port. Finish waits for its verdict, and the destructor
 * ends it if nobody did.
 */
#include "toolchain/pythonpeer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

extern char** environ;

namespace
{
std::string Hex(const std::string& bytes)
{
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    // The byte has to be unsigned: a negative char would give a negative index into the digits.
    for (const unsigned char byte : bytes)
        hex += {k_digits[byte >> 4], k_digits[byte & 15]};
    return hex;
}

/// For each mesh its name and its matrix's bytes in hex, as "6261=0000803f…", separated by commas.
std::string ListMeshes(const PythonPeer::MeshTransforms& meshes)
{
    std::string listing;
    for (const auto& [name, transform] : meshes)
    {
        const std::string bytes(reinterpret_cast<const char*>(&transform), sizeof transform);
        listing += (listing.empty() ? "" : ",") + Hex(name) + "=" + Hex(bytes);
    }
    return listing;
}
} // namespace

PythonPeer::PythonPeer(int port, const std::vector<Field>& fields, const std::string& imageFolder,
                       const std::optional<MeshTransforms>& meshes, const std::vector<Entry>& entries)
    : m_outputPath("python-peer-" + std::to_string(port) + ".txt")
{
    std::vector<std::string> arguments{"/usr/bin/python3", PYTHON_PEER, std::to_string(port)};
    if (!imageFolder.empty())
        arguments.insert(arguments.end(), {"--image", imageFolder});
    if (meshes)
        arguments.insert(arguments.end(), {"--meshes", ListMeshes(*meshes)});
    for (const Entry& entry : entries)
        arguments.insert(arguments.end(), {"--send", std::to_string(entry.type) + ":" + Hex(entry.bytes)});
    for (const Field& field : fields)
        arguments.push_back(std::to_string(field.offset) + ":" + Hex(field.bytes));
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must not change from here until the
    // spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Errors join the output in the same file, so a Python traceback shows up in GetOutput.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&m_process, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_process = -1;
    posix_spawn_file_actions_destroy(&actions);
}

PythonPeer::~PythonPeer()
{
    if (m_process <= 0)
        return;
    // Waiting after the kill reaps the child, which would otherwise remain as a zombie.
    kill(m_process, SIGKILL);
    waitpid(m_process, nullptr, 0);
}

bool PythonPeer::Finish(const std::function<void()>& step)
{
    if (m_process <= 0)
        return false;
    int status = 0;
    // Zero means still running, so the caller's side goes on meanwhile.
    while (waitpid(m_process, &status, WNOHANG) == 0)
        step();
    // The child is reaped and its number may be reused, so the destructor must not signal it.
    m_process = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string PythonPeer::GetOutput() const
{
    std::ostringstream text;
    text << std::ifstream(m_outputPath).rdbuf();
    return text.str();
}
