/*
 * Supplies empty defaults, so a project can call each step on any feature, which overrides just
 * those it needs.
 */
#include "projects/features/projectfeature.h"

void ProjectFeature::Attach(const ProjectServices&) {}

void ProjectFeature::Update(const FeatureFrame&) {}

void ProjectFeature::DrawInBackground(GeometryRenderer&) {}

void ProjectFeature::Draw(const ZR::Camera&) {}

void ProjectFeature::Load(const ProjectIO::DBAccessor&) {}

void ProjectFeature::Save(ProjectIO::DBAccessor) const {}

void ProjectFeature::Unload() {}
