// A render's variants and options.

#include "foundation/voxels/renderschemes/renderschemes.h"

#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <algorithm>
#include <ranges>

using Render = RenderSchemes::Render;

namespace
{
/// Beyond this a list of all combinations is no longer feasible.
constexpr size_t k_maxOptions = 16;

// The pointer goes into the vector itself, so it holds only until that vector is resized or
// replaced.
template <class Parameter>
Parameter* FindByName(std::vector<Parameter>& parameters, const std::string& name)
{
    const auto found = std::ranges::find(parameters, name, &Parameter::name);
    return found == parameters.end() ? nullptr : &*found;
}

template <class T>
constexpr ZR::Shader::ZR_TYPE UniformType(const Render::Parameter<T>&)
{
    constexpr ZR::Shader::ZR_TYPE k_byLength[] = {ZR::Shader::ZR_FLOAT, ZR::Shader::ZR_FLOAT_VEC2,
                                                  ZR::Shader::ZR_FLOAT_VEC3, ZR::Shader::ZR_FLOAT_VEC4};
    // The index is the number of floats less one: a vec3 gives 12 / 4 - 1 = 2, which picks
    // ZR_FLOAT_VEC3.
    return k_byLength[sizeof(T) / sizeof(float) - 1];
}
} // namespace

// The saved low thresholds start at -4, a stored logarithm, while the high ones keep their 0.
// ToggleThresholdByChannel restores these two values if it switches a channel on before
// SaveSliderValue has run.
Render::Render(const std::string& name, const std::string& fshader, const std::string& vshader,
               const std::string& defaultDefines)
    : name(name), defaultDefines(defaultDefines), fshader(fshader), vshader(vshader), lowThresholdSliderValues(-4)
{
}

Render::FloatParameter* Render::FindFloat(const std::string& name) { return FindByName(floatParameters, name); }

Render::Vect2Parameter* Render::FindVect2(const std::string& name) { return FindByName(vect2Parameters, name); }

Render::Vect3Parameter* Render::FindVect3(const std::string& name) { return FindByName(vect3Parameters, name); }

Render::Vect4Parameter* Render::FindVect4(const std::string& name) { return FindByName(vect4Parameters, name); }

ZR::Program& Render::GetShader()
{
    // With no variants listed, a blank one is added. Its suffix is empty, so the fragment shader
    // is then looked up by `fshader` alone, without `defaultDefines`.
    if (variants.empty())
        variants.emplace_back();
    Variant& variant = variants[activeVariant];
    // The program is kept in the variant and reused while it is alive. BuildVariants clears the
    // list, so after a Reload each variant has to fetch its program again.
    if (!variant.shader.IsAlive())
    {
        variant.shader = *ZR::ShaderManager::GetInstance()->GetProgram("DVR/" + fshader + variant.fileSuffix + ".fs",
                                                                       "DVR/" + vshader + ".vs");
    }
    return variant.shader;
}

void Render::Apply()
{
    const ZR::Program& program = GetShader();
    program.Use();
    ForEachParameter(*this, [&](const auto& parameter) {
        const ZR::Program::UniformInfo uniform = program.GetUniformInfo(parameter.uniform);
        // The type is compared afresh because `status` can lag behind: SelectVariant changes the
        // variant without updating it. A parameter whose uniform has another type in this variant
        // is skipped.
        if (uniform.type == UniformType(parameter))
            uniform.Set(parameter.GetValue());
    });
}

void Render::SetActiveVariant(int index)
{
    // While the list is empty, even index 0 is refused.
    if (index < 0 || index >= int(variants.size()))
    {
        QZWARNING("Attempt to set active variant to %d ignored; only %d variants exist for current shader.", index,
                  int(variants.size()));
        return;
    }
    activeVariant = index;
    ActivateVariant();
}

void Render::ActivateVariant()
{
    // The uniforms can be looked up only in an existing program, so this call may have to build it
    // first.
    const ZR::Program& program = GetShader();
    ForEachParameter(*this, [&](auto& parameter) {
        const ZR::Program::UniformInfo uniform = program.GetUniformInfo(parameter.uniform);
        parameter.status = uniform.IsActive() && uniform.type == UniformType(parameter);
    });
}

void Render::ResetParametersStatus()
{
    ForEachParameter(*this, [](auto& parameter) { parameter.status = false; });
}

void Render::SetParametersStatusIfName(const char* name, ZR::Shader::ZR_TYPE type)
{
    ForEachParameter(*this, [&](auto& parameter) {
        // Matches are added to what is already set, so a caller that goes through a list of
        // uniforms has to call ResetParametersStatus once before it. A null name changes nothing.
        parameter.status |= name && parameter.uniform == name && type == UniformType(parameter);
    });
}

bool Render::IsOptionEnabled(std::string name) const
{
    return !variants.empty() && variants[activeVariant].options.contains(name);
}

std::set<std::string> Render::GetEnabledOptions() const
{
    if (variants.empty())
        return {};
    const auto names = std::views::keys(variants[activeVariant].options);
    return {names.begin(), names.end()};
}

// Changes the index only. Each `status` still describes the previous variant until ActivateVariant
// runs.
bool Render::SelectVariant(const std::set<std::string>& enabled)
{
    const auto found = std::ranges::find_if(variants, [&](const Variant& variant) {
        // Both the map's keys and the set are sorted, so comparing them in order is enough to
        // compare them as sets.
        return std::ranges::equal(std::views::keys(variant.options), enabled);
    });
    if (found == variants.end())
        return false;
    activeVariant = int(found - variants.begin());
    return true;
}

// Looks for the variant that has the present options plus or minus this one. Suppose A is on, and
// the rule of B deactivates A: turning B on asks for {A, B}, which finds nothing, so A is switched
// off first and B is then tried again from the empty set, giving {B}.
void Render::EnableOption(std::string name, bool enable, bool applyRules)
{
    if (IsOptionEnabled(name) == enable)
        return;
    std::set<std::string> wanted = GetEnabledOptions();
    if (enable)
        wanted.insert(name);
    else
        wanted.erase(name);

    const auto rule = rules.find(name);
    // If there is no such variant and no rule to help, the selection stays as it was and is merely
    // activated again.
    if (SelectVariant(wanted) || !applyRules || rule == rules.end())
        return ActivateVariant();

    for (const std::string& other : rule->second.deactivated)
    {
        // Only the render's own options are switched off; a global option that stands in the way
        // stays on.
        if (wanted.contains(other) && std::ranges::count(options, other, &Option::name) > 0)
            EnableOption(other, false, true);
    }
    // The wanted set is worked out anew from the variant reached by now. Passing false for
    // `applyRules` ends the recursion here even if this attempt fails too.
    EnableOption(name, true, false);
}

void Render::SetOptionsAndRules(const std::vector<Option>& options, const std::map<std::string, Rule>& rules)
{
    this->options = options;
    this->rules = rules;
}

void Render::Reload(const std::vector<Option>& globalOptions)
{
    Print(LogInfo, "Compiling %s %s", vshader.c_str(), fshader.c_str());
    std::vector<Option> allOptions = options;
    // The global options go last and thus take the high bits in BuildVariants. They are also the
    // first to be cut off when there are too many.
    allOptions.insert(allOptions.end(), globalOptions.begin(), globalOptions.end());
    if (allOptions.size() > k_maxOptions)
    {
        QZERROR("Render %s has more than %zu options.", name.c_str(), k_maxOptions);
        allOptions.resize(k_maxOptions);
    }
    BuildVariants(allOptions);
    // An index that is still in range is kept as a number, so after a change of options it can
    // stand for another combination.
    if (activeVariant >= int(variants.size()))
        activeVariant = 0;
}

// Counts through all subsets, bit n of `chosen` standing for option n. Subsets that break a rule
// are left out, so an index into `variants` can be lower than its `chosen`. The empty subset
// breaks no rule and comes first, which means the list is never empty afterwards.
void Render::BuildVariants(const std::vector<Option>& allOptions)
{
    variants.clear();
    for (uint32_t chosen = 0; chosen < 1u << allOptions.size(); ++chosen)
    {
        Variant variant{.fileSuffix = defaultDefines};
        // Going from the highest bit down puts the last option first in the file name. With the
        // defines a, b and c, `chosen` = 5 sets bits 2 and 0 and appends "-c-a". The shader files
        // must be named in this order.
        for (size_t bit = allOptions.size(); bit-- > 0;)
        {
            if (chosen >> bit & 1)
            {
                variant.options[allOptions[bit].name] = allOptions[bit];
                variant.fileSuffix += "-" + allOptions[bit].defines;
            }
        }
        if (RulesAllow(variant))
            variants.push_back(std::move(variant));
    }
}

bool Render::RulesAllow(const Variant& variant) const
{
    const auto has = [&](const std::string& option) { return variant.options.contains(option); };
    return std::ranges::all_of(std::views::values(variant.options), [&](const Option& option) {
        const auto rule = rules.find(option.defines);
        return rule == rules.end() || (std::ranges::all_of(rule->second.activated, has) &&
                                       std::ranges::none_of(rule->second.deactivated, has));
    });
}
