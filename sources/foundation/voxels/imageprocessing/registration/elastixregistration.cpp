/*
 * Loads volumes, aligns them with an external program on a worker task and writes the results as
 * 16-bit files. AddImageSeries collects the volumes; WriteRegisteredFiles hands them to a task,
 * where RegisterAndWrite fills a temporary folder and calls Register for each moving volume, which
 * exchanges files with the program that RunProgram starts. The object and its task share one Run,
 * whose mutex guards the progress, the flags and the pointer to the child process. The destructor
 * uses that state to kill the child and then waits until the run has ended.
 */
#include "foundation/voxels/imageprocessing/registration/elastixregistration.h"

#include "configsettings/configmanager.h"
#include "platform/childprocess.h"
#include "platform/fs.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <itkCastImageFilter.h>
#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkImageSeriesReader.h>
#include <itkJPEGImageIOFactory.h>
#include <itkMetaImageIOFactory.h>
#include <itkNiftiImageIOFactory.h>
#include <itkPNGImageIOFactory.h>
#include <itkRescaleIntensityImageFilter.h>
#include <itkTIFFImageIO.h>
#include <itkTIFFImageIOFactory.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

namespace
{
using Volume = itk::Image<float, 3>;
using Output = itk::Image<uint16_t, 3>;

// The fixed volume and up to three moving ones. The error text in AddImageSeries spells this
// number out, so change both together.
constexpr size_t k_maxImages = 4;
constexpr float k_fixedImageShare = 0.1f;
/// Applied in this order, each starting from the last.
constexpr const char* k_parameterMaps[] = {"registration/Translation.txt", "registration/Affine.txt",
                                           "registration/BSpline.txt"};
/// The result of the last map, as its "ResultImageFormat" names it.
constexpr const char* k_resultFile = "result.2.mha";

/// Without them ITK knows no format.
void RegisterImageFormats()
{
    // The factories go into a process-wide list, and registering again would add them a second
    // time, so only the first object does it.
    static std::once_flag once;
    std::call_once(once, [] {
        itk::TIFFImageIOFactory::RegisterOneFactory();
        itk::PNGImageIOFactory::RegisterOneFactory();
        itk::JPEGImageIOFactory::RegisterOneFactory();
        itk::MetaImageIOFactory::RegisterOneFactory();
        itk::NiftiImageIOFactory::RegisterOneFactory();
    });
}

/// ITK's TIFF reader names 32-bit integer samples but leaves them unread, so that the volume holds whatever the memory
/// held. This one reads those itself, row by row through the pages, and leaves every other kind to ITK.
class TiffImageIO : public itk::TIFFImageIO
{
public:
    using Self = TiffImageIO;
    using Pointer = itk::SmartPointer<Self>;
    // Without this, New() would be the inherited one and make a plain TIFFImageIO.
    itkNewMacro(Self);

    void Read(void* buffer) override
    {
        const itk::IOComponentEnum type = GetComponentType();
        if (GetNumberOfComponents() == 1 && (type == itk::IOComponentEnum::INT || type == itk::IOComponentEnum::UINT))
            ReadRows(static_cast<unsigned char*>(buffer));
        else
            TIFFImageIO::Read(buffer);
    }

private:
    void ReadRows(unsigned char* buffer)
    {
        // For three pages of 100 x 50 samples of 4 bytes, a row takes 400 bytes and the whole
        // 60000. `done` runs on across the pages while the row number restarts at 0 on each.
        const size_t size = GetImageSizeInBytes();
        const size_t rowSize = GetDimensions(0) * GetComponentSize();
        const std::unique_ptr<TIFF, void (*)(TIFF*)> file(TIFFOpen(GetFileName(), "r"), TIFFClose);
        size_t done = 0;
        for (bool page = file != nullptr; page && done < size; page = TIFFReadDirectory(file.get()))
        {
            uint32_t height = 0;
            TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &height);
            // TIFFReadScanline writes a whole scanline, so a page of another width must not be
            // read into the buffer. Leaving the loop here makes the check after it throw.
            if (size_t(TIFFScanlineSize(file.get())) != rowSize)
                break;
            for (uint32_t row = 0; row < height && done < size; ++row, done += rowSize)
                if (TIFFReadScanline(file.get(), buffer + done, row) < 0)
                    itkExceptionMacro("Cannot read row " << row << " of " << GetFileName());
        }
        // Also reached when the file did not open or has too few pages, since `done` then falls
        // short.
        if (done != size)
            itkExceptionMacro("Cannot read the 32-bit integer samples of " << GetFileName());
    }
};

/// Each volume's own minimum and maximum onto 0 and 65535, so that every kind of input gives the same kind of file.
void WriteAs16Bit(const Volume* volume, const fs::path& path)
{
    // Nothing is computed until Update(), which pulls the data through both filters. Values from
    // -1000 to 3000, for example, put 0 at 1000 / 4000 * 65535 = 16383.75, which the cast cuts to
    // 16383.
    auto rescale = itk::RescaleIntensityImageFilter<Volume, Volume>::New();
    rescale->SetInput(volume);
    rescale->SetOutputMinimum(0);
    rescale->SetOutputMaximum(65535);
    auto cast = itk::CastImageFilter<Volume, Output>::New();
    cast->SetInput(rescale->GetOutput());
    auto writer = itk::ImageFileWriter<Output>::New();
    writer->SetFileName(path.string());
    writer->SetInput(cast->GetOutput());
    writer->Update();
}

// Keeps the float values as they are, so the program works on the real intensities and not on the
// rescaled ones.
void WriteVolume(const Volume* volume, const fs::path& path)
{
    auto writer = itk::ImageFileWriter<Volume>::New();
    writer->SetFileName(path.string());
    writer->SetInput(volume);
    writer->Update();
}

Volume::Pointer ReadVolume(const fs::path& path)
{
    auto reader = itk::ImageFileReader<Volume>::New();
    reader->SetFileName(path.string());
    reader->Update();
    // The smart pointer that is returned keeps the volume alive after the reader is gone.
    return reader->GetOutput();
}

/// A folder of the run's own, removed with it.
struct WorkFolder
{
    WorkFolder() : path(fs::temp_directory_path() / fs::unique_path("tevoran-registration-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(path);
    }
    ~WorkFolder()
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the process.
        boost::system::error_code ignored;
        fs::remove_all(path, ignored);
    }

    fs::path path;
};

std::runtime_error Failure(const std::string& text) { return std::runtime_error(text); }
} // namespace

// Defined here so that the header needs no ITK types.
struct ElastixRegistration::Images
{
    std::vector<Volume::Pointer> volumes;
};

/// What the object shares with its run.
struct ElastixRegistration::Run
{
    std::mutex mutex;
    // Signalled when isRunning becomes false; the destructor waits for it.
    std::condition_variable ended;
    float progress = 0;
    bool isRunning = false;
    // Set by the destructor alone and not reset, so no further program starts afterwards.
    bool isCancelled = false;
    // Borrowed from RunProgram, which owns the process; null except while it waits for one.
    Platform::ChildProcess* child = nullptr;

    void SetProgress(float value)
    {
        const std::lock_guard lock(mutex);
        progress = value;
    }

    void RegisterAndWrite(const std::vector<Volume::Pointer>& volumes, const std::vector<std::string>& paths);
    /// Registers the moving volume onto the fixed one in `folder`, and gives the result.
    Volume::Pointer Register(const fs::path& folder, const Volume* moving);
    void RunProgram(const std::vector<std::string>& arguments, const fs::path& log);
};

void ElastixRegistration::Run::RegisterAndWrite(const std::vector<Volume::Pointer>& volumes,
                                                const std::vector<std::string>& paths)
{
    const size_t count = volumes.size();
    if (count <= 1)
        return;
    // Its destructor also removes the files when a step below throws.
    const WorkFolder folder;
    WriteAs16Bit(volumes[0], paths[0]);
    SetProgress(k_fixedImageShare);

    WriteVolume(volumes[0], folder.path / "fixed.mha");
    // The maps are read through ZR::FileSystem and copied out, because the program takes them as
    // paths of ordinary files.
    for (const char* map : k_parameterMaps)
    {
        std::string text;
        const ZR::FileHandle file = ZR::FileSystem::OpenFile(map);
        if (!file.Valid() || !file.ReadAll(text) || !ZR::ReplaceFile(folder.path / fs::path(map).filename(), text))
            throw Failure(std::string("The parameter map ") + map + " is missing.");
    }
    for (size_t i = 1; i < count; ++i)
    {
        WriteAs16Bit(Register(folder.path, volumes[i]), paths[i]);
        // With four volumes the progress goes 0.1, 0.4, 0.7, 1.
        SetProgress(k_fixedImageShare + (1 - k_fixedImageShare) * float(i) / float(count - 1));
    }
}

Volume::Pointer ElastixRegistration::Run::Register(const fs::path& folder, const Volume* moving)
{
    WriteVolume(moving, folder / "moving.mha");
    const fs::path output = folder / "output";
    // Each volume's result has the same name, so one left from the volume before could pass for
    // this one's.
    fs::remove_all(output);
    fs::create_directories(output);

    std::vector<std::string> arguments = {ConfigManager::GetStringVariable("elastixProgram"),
                                          "-f",
                                          (folder / "fixed.mha").string(),
                                          "-m",
                                          (folder / "moving.mha").string(),
                                          "-out",
                                          output.string()};
    // The order of the -p arguments is the order in which the maps are applied, and k_resultFile
    // depends on it.
    for (const char* map : k_parameterMaps)
    {
        arguments.push_back("-p");
        arguments.push_back((folder / fs::path(map).filename()).string());
    }
    RunProgram(arguments, folder / "elastix.log");
    if (!fs::exists(output / k_resultFile))
        throw Failure("The registration gave no result.");
    return ReadVolume(output / k_resultFile);
}

void ElastixRegistration::Run::RunProgram(const std::vector<std::string>& arguments, const fs::path& log)
{
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0)
        throw Failure("Cannot write the registration's log.");
    std::unique_ptr<Platform::ChildProcess> process;
    {
        // The check and the start share one lock: the destructor either sets isCancelled first,
        // and nothing starts, or finds the child here and kills it.
        const std::lock_guard lock(mutex);
        if (!isCancelled)
            process = Platform::ChildProcess::Spawn(arguments, output, Platform::ChildProcess::Errors::ToOutput);
        child = process.get();
    }
    // Only this process's descriptor is closed; the child writes through its own.
    close(output);
    // Waits without the mutex, so that GetProgress can answer and the destructor can reach the
    // child meanwhile.
    const std::optional<int> exitCode = process ? process->Wait() : std::nullopt;
    {
        const std::lock_guard lock(mutex);
        // Cleared under the lock before `process` is destroyed on return, so the destructor cannot
        // reach a process object that is gone.
        child = nullptr;
    }

    // Printed before any throw, since the log is removed along with the work folder.
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    PrintFunc("%s", text.str().c_str());
    if (!process)
        throw Failure("Cannot start " + arguments[0] + ".");
    // An empty optional also differs from 0, so a child that ended without an exit code counts as
    // failed.
    if (exitCode != 0)
        throw Failure(arguments[0] +
                      (exitCode ? " failed with exit code " + std::to_string(*exitCode) : " was ended."));
}

ElastixRegistration::ElastixRegistration() : m_images(std::make_unique<Images>()), m_run(std::make_shared<Run>())
{
    RegisterImageFormats();
}

ElastixRegistration::~ElastixRegistration()
{
    // Killing the child makes its Wait() return; between two programs, isCancelled stops the next
    // one instead. The wait releases the mutex, which the run needs in order to end.
    std::unique_lock lock(m_run->mutex);
    m_run->isCancelled = true;
    if (m_run->child)
        m_run->child->Kill();
    m_run->ended.wait(lock, [&] { return !m_run->isRunning; });
}

bool ElastixRegistration::AddImageSeries(const std::vector<std::string>& fileNames)
{
    {
        const std::lock_guard lock(m_run->mutex);
        if (m_run->isRunning)
        {
            QZERROR("Cannot add an image while a registration runs.");
            return false;
        }
    }
    if (m_images->volumes.size() >= k_maxImages)
    {
        QZERROR("Cannot register more than four images.");
        return false;
    }
    auto reader = itk::ImageSeriesReader<Volume>::New();
    // The emptiness test must come first, as front() needs an element. For other formats the
    // reader picks a registered factory itself.
    if (auto tiff = TiffImageIO::New(); !fileNames.empty() && tiff->CanReadFile(fileNames.front().c_str()))
        reader->SetImageIO(tiff);
    reader->SetFileNames(fileNames);
    reader->Update();
    // Reached only if Update() did not throw, so a failed series leaves the volumes as they were.
    m_images->volumes.push_back(reader->GetOutput());
    return true;
}

bool ElastixRegistration::WriteRegisteredFiles(const std::vector<std::string>& targetPaths)
{
    if (targetPaths.size() != m_images->volumes.size())
    {
        QZERROR("Number of target paths given for registration must match number of images for registration.");
        return false;
    }
    {
        // Testing and setting isRunning under one lock keeps two calls from both starting a run.
        const std::lock_guard lock(m_run->mutex);
        if (m_run->isRunning)
        {
            QZERROR("A registration runs already.");
            return false;
        }
        m_run->progress = 0;
        m_run->isRunning = true;
    }
    // The run ends when the task does, or when the pool drops it unrun.
    std::shared_ptr<void> end(nullptr, [run = m_run](void*) {
        // A shared_ptr calls its deleter even for a null pointer, once the last copy is gone. The
        // deleter holds its own reference to the run, because the waiting destructor may finish as
        // soon as this lock is released.
        const std::lock_guard lock(run->mutex);
        run->progress = 1;
        run->isRunning = false;
        run->ended.notify_all();
    });
    // Copying the vector copies smart pointers, not voxels, and the task needs nothing from the
    // object itself.
    TaskManager::GetInstance().PushTask([run = m_run, volumes = m_images->volumes, paths = targetPaths, end] {
        try
        {
            run->RegisterAndWrite(volumes, paths);
        }
        catch (const std::exception& error)
        {
            QZERROR("Registration failed: %s", error.what());
        }
    });
    return true;
}

float ElastixRegistration::GetProgress()
{
    const std::lock_guard lock(m_run->mutex);
    return m_run->progress;
}
