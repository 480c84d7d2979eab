// The lists, dictionaries and pairs that hosts can build and read. Other containers cross as opaque handles.

%template(BoolPair) std::pair<bool, bool>;
%template(IntPair) std::pair<int, int>;

%template(IntList) std::vector<int>;
%template(StringList) std::vector<std::string>;
%template(PathList) std::vector<boost::filesystem::path>;
%template(IVec2List) std::vector<glm::ivec2>;
%template(Vec4List) std::vector<glm::vec4>;
%template(CountVector) std::vector<std::vector<glm::vec3>>;
%template(AboutLicenseList) std::vector<AboutJSONParser::AboutLicenseEntry>;
%template(ArrowList) std::vector<Records::Arrow>;
%template(BoxList) std::vector<Records::Box>;
%template(DicomEntryList) std::vector<DicomEntry>;
%template(DicomServerList) std::vector<DicomServerInfo>;
%template(PresentationEntryList) std::vector<PresentationEntry>;
%template(ViewProjectList) std::vector<ViewProject>;
%template(FileHandleList) std::vector<ZR::FileHandle>;
%template(InstanceDetailsList) std::vector<EC2Handler::InstanceDetails>;
%template(LearningModuleList) std::vector<LearningModule>;
%template(NarrationProjectList) std::vector<PresentationFile::NarrationProject>;
%template(NarrationsList) std::vector<PresentationFile::Narration>;
%template(PresentationOrder) std::vector<PresentationFile::PresentationItemType>;
%template(RasterList) std::vector<Raster>;
%template(RoiMetaList) std::vector<ROIManager::RoiMeta>;
%template(RoomInfoList) std::vector<PrivateRoomInfo>;
%template(ServerInfoList) std::vector<ServerInfo>;
%template(SupplementaryFileList) std::vector<PresentationFile::SupplementaryFile>;
%template(VolumeInfoList) std::vector<IReader::VolumeInfo>;
%template(VolumeLibraryList) std::vector<VolumeLibrary::LibraryEntry>;

%template(DicomSeriesDescriptionMap) std::map<uint32_t, std::string>;
%template(FloatStringDict) std::map<float, std::string>;
%template(IndexedPathsMap) std::map<int, boost::filesystem::path>;
%template(MultiTrackingPoints) std::map<int, OnionTrackingManager::OnionPointSeries>;
%template(ProjectCards) std::map<std::string, CardRecord>;
%template(StringToIntMap) std::map<std::string, int>;
%template(StringToIntPairMap) std::map<std::string, std::pair<int, int>>;
%template(StringToSizeMap) std::map<std::string, unsigned long long>;
%template(SupplementalFileMap)
    std::map<SupplementalLibrary::SupplementalFileFormat, std::vector<boost::filesystem::path>>;
