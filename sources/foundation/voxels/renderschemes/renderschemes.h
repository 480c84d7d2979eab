#pragma once

#include "foundation/voxels/raster.h"
#include "foundation/voxels/renderschemes/transferfunction.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Core;
namespace Json
{
class Value;
}
namespace ProjectIO
{
class Project;
}

/// How one project's volume looks: its own copy of the renders of the scheme file, which of them is current, and its
/// palettes. Copies share programs and textures. Frame thread only.
class RenderSchemes
{
public:
    /// One way of casting rays, with options that select a variant of its program and parameters that become uniforms.
    class Render
    {
    public:
        struct Option
        {
            std::string name;
            std::string text;
            std::string icon;
            std::string defines; ///< Stands for the option in the file names of variants.
            std::string hideif;
            std::string addDivider;
        };

        /// With the option `condition`, a variant has all of `activated` and none of `deactivated`.
        struct Rule
        {
            std::string condition;
            std::vector<std::string> activated;
            std::vector<std::string> deactivated;
        };

        struct Variant
        {
            std::map<std::string, Option> options;
            ZR::Program shader; ///< Not built until the variant is first activated.
#ifndef SWIG
            std::string fileSuffix;
#endif
        };

#ifndef SWIG
        template <class T>
        struct Parameter
        {
            std::string name;
            std::string uniform;
            T value{}; ///< With `logScale` a natural logarithm, as `min` and `max` are.
            T min{};
            T max{};
            bool logScale = false;
            bool isDouble = false;
            bool unit = false; ///< With `logScale`: the range is mapped onto 0 to 1.
            bool multiChannel = false;
            bool status = false; ///< Whether the active variant reads the uniform.

            /// What the shader receives and the user is shown.
            T GetValue() const
            {
                if (!logScale)
                    return value;
                if (!unit)
                    return glm::exp(value);
                return glm::min((glm::exp(value) - glm::exp(min)) / (glm::exp(max) - glm::exp(min)), glm::exp(max));
            }

            /// The inverse of `GetValue`.
            void SetValue(const T& shown)
            {
                if (!logScale)
                    value = shown;
                else
                    value = glm::log(unit ? glm::mix(glm::exp(min), glm::exp(max), shown) : shown);
            }
        };
        using FloatParameter = Parameter<float>;
        using Vect2Parameter = Parameter<glm::vec2>;
        using Vect3Parameter = Parameter<glm::vec3>;
        using Vect4Parameter = Parameter<glm::vec4>;

        /// For each channel: display value = intensity * ((x - windowLow) / (windowHigh - windowLow)) ^ contrast, and
        /// nothing outside the thresholds.
        struct Display
        {
            glm::vec4 intensity{1};
            glm::vec4 contrast{1};
            glm::vec4 thresholdLow{0};
            glm::vec4 thresholdHigh{1};
            glm::vec4 windowLow{0};
            glm::vec4 windowHigh{1};

            /// The data value from which each channel shows, that is, reaches one 16-bit step.
            glm::vec4 GetLowestVisible() const;
        };
#endif

        Render() = default;
        Render(const std::string& name, const std::string& fshader, const std::string& vshader,
               const std::string& defaultDefines);

        std::string GetName() const { return name; }
        const std::vector<Option>& GetOptions() const { return options; }
        std::vector<FloatParameter>& GetFloatVect() { return floatParameters; }
        std::vector<Vect2Parameter>& GetVect2() { return vect2Parameters; }
        std::vector<Vect3Parameter>& GetVect3() { return vect3Parameters; }
        std::vector<Vect4Parameter>& GetVect4() { return vect4Parameters; }

        /// The first parameter of that kind and name, or null.
        FloatParameter* FindFloat(const std::string& name);
        Vect2Parameter* FindVect2(const std::string& name);
        Vect3Parameter* FindVect3(const std::string& name);
        Vect4Parameter* FindVect4(const std::string& name);

        /// The program of the active variant, built now if this is its first use.
        ZR::Program& GetShader();
        /// Makes that program current and hands it the parameters.
        void Apply();

        int GetActiveVariant() const { return activeVariant; }
        /// An index that names no variant is logged and ignored.
        void SetActiveVariant(int index);
        /// Brings each parameter's `status` in line with the active variant.
        void ActivateVariant();
        void ResetParametersStatus();
        void SetParametersStatusIfName(const char* name, ZR::Shader::ZR_TYPE type);

        bool IsOptionEnabled(std::string name) const;
        /// Selects the variant that differs in this option, if there is one. With `applyRules`, options that stand in
        /// the way are switched off first.
        void EnableOption(std::string name, bool enable, bool applyRules);

        /// Takes effect at the next `Reload`.
        void SetOptionsAndRules(const std::vector<Option>& options, const std::map<std::string, Rule>& rules);
        /// Lists the variants anew. Peers exchange their indexes, so the order is part of the protocol.
        void Reload(const std::vector<Option>& globalOptions);

        /// The saved brightness of each channel, from which `ToggleIntensityByChannel` restores it.
        glm::vec4 GetSliderValues() const { return sliderValues; }
        void SetSliderValue(int channel, float value);
        /// Saves the channel's brightness and thresholds, and returns the saved brightness.
        float SaveSliderValue(int channel);
        /// Also tells the session and refreshes the current project's measurements.
        void ToggleIntensityByChannel(int channel, bool on, Core* core);
        void ToggleThresholdByChannel(int channel, bool on);

        /// The lowest and the highest visible data value, not clamped.
        glm::vec2 GetNativeThreshold(int channel, bool perChannel) const;
        /// The same for all channels, clamped to 0..1; both are 0 for a channel that is not there.
        std::pair<glm::vec4, glm::vec4> GetNativeThresholds(int channelCount) const;

        /// The stored values by name. A float that shares its name with a vector is also kept under that name and a
        /// blank.
        Json::Value Serialize() const;
        void Deserialize(Json::Value value);
        std::map<std::string, std::string> ToMap() const;

#ifndef SWIG
        /// `ToggleIntensityByChannel` without telling anyone.
        void SwitchChannel(int channel, bool on);
        /// `Serialize` on one line, as peers receive it.
        std::string SerializeToText() const;

        /// The global parameters combined, under "COLORRGB", with those of each channel.
        Display GetDisplay() const;
        /// Sets the window, or the thresholds, in data values: globally for one channel, else for each.
        void SetWindows(const glm::vec4& low, const glm::vec4& high, int channelCount);
        void SetThresholds(const glm::vec4& low, const glm::vec4& high, int channelCount);

        /// The names of the enabled options.
        std::set<std::string> GetEnabledOptions() const;
        /// Selects the variant with exactly these options, without building it. False if there is none.
        bool SelectVariant(const std::set<std::string>& enabled);

        std::vector<Variant> variants;
        int activeVariant = 0;
        std::string name;
        std::string defaultDefines;
        std::vector<Option> options; ///< Without the global ones.
        std::map<std::string, Rule> rules;
        std::string fshader;
        std::string vshader;
        std::vector<FloatParameter> floatParameters;
        std::vector<Vect2Parameter> vect2Parameters;
        std::vector<Vect3Parameter> vect3Parameters;
        std::vector<Vect4Parameter> vect4Parameters;
        glm::vec4 sliderValues{0};
        glm::vec4 highThresholdSliderValues{0};
        glm::vec4 lowThresholdSliderValues{0};

        /// Calls `visit` with every parameter: the floats first and the vec4 last.
        template <class Self, class Visit>
        static void ForEachParameter(Self& render, Visit&& visit)
        {
            const auto visitAll = [&](auto& parameters) {
                for (auto& parameter : parameters)
                    visit(parameter);
            };
            visitAll(render.floatParameters);
            visitAll(render.vect2Parameters);
            visitAll(render.vect3Parameters);
            visitAll(render.vect4Parameters);
        }

    private:
        void BuildVariants(const std::vector<Option>& allOptions);
        bool RulesAllow(const Variant& variant) const;
        Display Combine(bool perChannel) const;
        float* FindBrightness(int channel);
#endif
    };

    /// The palette id that stands for the transfer function.
    static inline const std::string k_transferFunctionPaletteID = "transfer";

    /// Loads the renders and colour maps that every later `RenderSchemes` copies. Failures are logged.
    static void OpenSchemeFile(const char* path);
    /// Releases the process's palette textures.
    static void Free();

    /// The scheme file must have been opened.
    RenderSchemes();

    int GetRenderCount() const { return int(renders.size()); }
    /// Null for an index that names no render.
    Render* GetRender(int index);
    Render* GetCurrentRender() { return GetRender(currentRenderID); }
    Render* GetSliceRender();
    int GetCurrentRenderID() const { return currentRenderID; }
    /// Activates nothing. Like `ActivateRender` it ignores an index that names no render.
    void SetCurrentRenderID(int index);
    /// Unless `switchOnly`, the new render takes over the parameters and own options of the one that was current.
    void ActivateRender(int index, bool switchOnly = false);
    void IncreaseCurrentRender();
    void DecreaseCurrentRender();
    void ApplyCurrentRender();

    std::string GetCurrentPaletteID() const { return currentPaletteID; }
    /// The number of the current palette if it is a built-in one, else 0.
    int GetCurrentPaletteIDint() const;
    std::shared_ptr<ZR::Texture> GetCurrentPalette() const;
    bool HasPalette(std::string& id) const { return palettes.contains(id); }
    void SetCurrentPalette(std::string id);
    void SetCurrentPalette(int number);
    void NextPalette();
    void PreviousePalette();
    /// Makes an RGB8 or RGBA8 image the current palette, in place of the one added before. Other rasters are refused.
    void AddPalette(std::string& id, Raster& raster);
    /// Binds the current palette, if there is one, as the colour map of the volume programs.
    void ApplyCurrentPalette();
    Raster GetRaster() const { return raster; }
    TransferFunction* GetTransferFunction() { return &transferFunction; }

    /// Damaged values are logged and skipped.
    Json::Value Serialize() const;
    void Deserialize(Json::Value value);
    void SaveShaderSettings(ProjectIO::Project& project, int preset = 0) const;
    void LoadShaderSettings(ProjectIO::Project& project, int preset = 0);

#ifndef SWIG
    bool HasPalette(const std::string& id) const { return palettes.contains(id); }

    /// What opening a project calls: loads preset 0, or for a project that has never saved any, fits the windows to
    /// its data so that it is visible at once.
    void OpenShaderSettings(ProjectIO::Project& project);
    /// Sets every render's windows to the range that the voxels of `sample` really use, and an untouched opacity to
    /// suit how sparse they are.
    void FitWindowsTo(const Raster& sample);

    /// `ApplyCurrentPalette`, with the first built-in colour map standing in for a palette that is not there.
    void ApplyPaletteOrDefault();
    /// The palette that `ApplyPaletteOrDefault` draws.
    std::string GetShownPaletteID() const;
#endif

private:
    void StepPalette(bool forward);
    void RestorePalette(const std::string& id);
    void RestorePalette(int number);
    void DeserializePalette(const Json::Value& palette);

    int currentRenderID = 0;
    std::string currentPaletteID;
    Raster raster;
    std::string lastAddedPaletteID;
    std::vector<Render> renders;
    std::map<std::string, std::shared_ptr<ZR::Texture>> palettes;
    std::map<std::string, Raster> paletteRasters;
    std::map<int, std::string> oldPalettes;
    TransferFunction transferFunction;
};

// What `RenderSchemes::OpenSchemeFile` has loaded. A palette's id is the SHA-256 digest of its pixels.
std::vector<RenderSchemes::Render>& GetRenderList();
std::map<std::string, std::shared_ptr<ZR::Texture>>& GetPalettes();
/// The user's own colour maps, as one column of 255 pixels.
std::map<std::string, Raster>& GetPaletteRaster();
/// The ids of the built-in colour maps, by number.
std::map<int, std::string>& GetOldPalettes();
