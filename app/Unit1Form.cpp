// The main window's stored data. Positions are (left, top, width, height)
// relative to the parent; colours are 0xBBGGRR.
#include "app/Unit1Form.h"

#include "app/WebPages.h"

// g++ 12 at -O2 takes the strings copied out of these aggregate tables for
// uninitialised (a known false report); every member has an initialiser.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Picture bytes and their sizes are declared here and defined outside this file; the stored data
// pairs each array with its size.
extern const unsigned char kForm1LogoPng[];
extern const unsigned long kForm1LogoPngSize;
extern const unsigned char kForm1TextureJpeg[];
extern const unsigned long kForm1TextureJpegSize;

namespace vx {

namespace {

// With the 0xBBGGRR order, clBlue's 0xFF sits in the top byte.
constexpr uint32_t clBtnFace = 0xF0F0F0;
constexpr uint32_t clBlue = 0xFF0000;
// Only the start button's font is bold, larger and coloured clBlue; the other two fonts have 0 in
// that last field.
const TFont kFormFont{"MS Sans Serif", 11, TFontStyle::Regular, 0};
const TFont kBoldFont{"MS Sans Serif", 11, TFontStyle::Bold, 0};
const TFont kStartButtonFont{"Arial", 21, TFontStyle::Bold, clBlue};

using K = TControlKind;

}  // namespace

// Built once on the first call as a function-local static and returned by reference, so the table
// lives until the process ends. The OnCreate and Events names are handler names that TForm1
// publishes, and each Parent names a control of this table.
const TFormData& Form1Data() {
  // The form is 580 high: the viewer takes the top 483, and Panel1 starts at 483 with a height of
  // 97. MaxStepsBar and StepBar share the range 0..200. SpeedBar runs 1..20 and starts at 10,
  // which FormCreate turns into a speed of 1.0. ComboBox1 starts on item 0, Teapot, which is the
  // model FormCreate loads.
  static const TFormData data{
      .Caption = "VEXPLO v1.0",
      .Bounds = {95, 207, 1105, 580},
      .Color = clBtnFace,
      .Font = kFormFont,
      .WindowState = TWindowState::wsMaximized,
      .OnCreate = "FormCreate",
      .Controls = {
          {.Kind = K::SceneViewer, .Name = "viewer", .Bounds = {0, 0, 1105, 483}, .Align = TAlign::alClient,
           .Color = 16369068, .FieldOfView = 135.013198852539f,
           .Events = {{"OnMouseDown", "viewerMouseDown"},
                      {"OnMouseMove", "viewerMouseMove"},
                      {"OnMouseWheel", "viewerMouseWheel"}}},
          {.Kind = K::Panel, .Name = "Panel1", .Bounds = {0, 483, 1105, 97}, .Align = TAlign::alBottom},
          {.Kind = K::Label, .Name = "Label2", .Parent = "Panel1", .Bounds = {8, 56, 0, 0}, .Caption = "Step",
           .Visible = false},
          {.Kind = K::Label, .Name = "Label1", .Parent = "Panel1", .Bounds = {8, 3, 0, 0}, .Caption = "MaxSteps",
           .Visible = false},
          {.Kind = K::Label, .Name = "Label3", .Parent = "Panel1", .Bounds = {8, 51, 0, 0}, .Caption = "Speed"},
          {.Kind = K::CheckBox, .Name = "CheckOn", .Parent = "Panel1", .Bounds = {8, 3, 83, 19},
           .Caption = "VEXPLO!", .Visible = false, .HasFont = true, .Font = kBoldFont, .Checked = false,
           .Events = {{"OnClick", "CheckOnClick"}}},
          {.Kind = K::Button, .Name = "Button1", .Parent = "Panel1", .Bounds = {9, 3, 271, 41}, .Caption = "VEXPLO",
           .HasFont = true, .Font = kStartButtonFont, .Events = {{"OnClick", "Button1Click"}}},
          {.Kind = K::ProgressBar, .Name = "StepBar", .Parent = "Panel1", .Bounds = {8, 72, 273, 16},
           .Visible = false, .Min = 0, .Max = 200},
          {.Kind = K::TrackBar, .Name = "MaxStepsBar", .Parent = "Panel1", .Bounds = {40, 3, 409, 25},
           .Visible = false, .Min = 0, .Max = 200, .Position = 0, .Events = {{"OnChange", "MaxStepsBarChange"}}},
          {.Kind = K::TrackBar, .Name = "SpeedBar", .Parent = "Panel1", .Bounds = {0, 67, 288, 25}, .Min = 1,
           .Max = 20, .Position = 10, .Events = {{"OnChange", "SpeedBarChange"}}},
          {.Kind = K::Button, .Name = "Button2", .Parent = "Panel1", .Bounds = {144, 48, 136, 18},
           .Caption = "Reset", .Events = {{"OnClick", "Button2Click"}}},
          {.Kind = K::GroupBox, .Name = "GroupBox1", .Parent = "Panel1", .Bounds = {288, 11, 296, 49},
           .Caption = "Internet Pages:"},
          {.Kind = K::Button, .Name = "Button4", .Parent = "GroupBox1", .Bounds = {6, 1, 83, 25},
           .Caption = webpages::kHomeCaption, .Events = {{"OnClick", "Button4Click"}}},
          {.Kind = K::Button, .Name = "Button3", .Parent = "GroupBox1", .Bounds = {94, 1, 83, 25},
           .Caption = webpages::kGalleryCaption, .Events = {{"OnClick", "Button3Click"}}},
          {.Kind = K::Button, .Name = "Button5", .Parent = "GroupBox1", .Bounds = {182, 1, 104, 25},
           .Caption = webpages::kContactCaption, .Events = {{"OnClick", "Button5Click"}}},
          {.Kind = K::Image, .Name = "Image1", .Parent = "Panel1", .Bounds = {648, 5, 200, 97}, .AutoSize = true,
           .Picture = {kForm1LogoPng, kForm1LogoPngSize}, .PictureFormat = TPictureFormat::Png},
          {.Kind = K::GroupBox, .Name = "GroupBox2", .Parent = "Panel1", .Bounds = {856, 7, 161, 81},
           .Caption = "Select Object"},
          {.Kind = K::Button, .Name = "Button8", .Parent = "GroupBox2", .Bounds = {6, 30, 144, 25},
           .Caption = "Download NEW", .Events = {{"OnClick", "Button8Click"}}},
          {.Kind = K::ComboBox, .Name = "ComboBox1", .Parent = "GroupBox2", .Bounds = {6, -2, 144, 23},
           .Items = {"Teapot", "Robo"}, .ItemIndex = 0, .Events = {{"OnChange", "ComboBox1Change"}}},
          {.Kind = K::Button, .Name = "Button7", .Parent = "Panel1", .Bounds = {1016, 12, 88, 76},
           .Caption = "ONLINE HELP", .Events = {{"OnClick", "Button7Click"}}},
      }};
  return data;
}

// Returns a span over a static array, so the span stays valid for the whole run and can sit in the
// static scene records.
std::span<const unsigned char> MeshEffectsData() {
  // "XCOL", collection version 1, one item: the class name, then the parts
  // of the effect's base classes (version 0 each, an empty item name).
  static const unsigned char bytes[] = {
      0x04, 0x58, 0x43, 0x4F, 0x4C, 0x02, 0x01, 0x02, 0x01, 0x06, 0x0F, 'T',  'G',  'L',  'B',  'E',  'x',
      'p',  'l',  'o',  's',  'i',  'o',  'n',  'F',  'X',  0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00};
  // Catches any edit that changes the table's length of 34 bytes.
  static_assert(sizeof bytes == 34);
  return bytes;
}

// Records are ordered parents first, as ReadSceneData requires: Camera1 comes before its light,
// then the chain R, P, T and mesh follows, each under the one before. R heads that chain and is
// the object the mouse wheel scales.
const std::vector<TSceneObjectData>& Scene1Data() {
  using TMAC = TMeshAutoCentering;
  // Built once and kept for the life of the process. The texture and effect spans point at static
  // data, so they stay valid whenever the records are read.
  static const std::vector<TSceneObjectData> objects{
      {.Kind = TSceneObjectKind::Camera, .Name = "Camera1", .Position = TVector{0, 5, 50, 1},
       .Direction = TVector{0, -1, 0, 0}, .Up = TVector{0.9486833f, 0, -0.3162278f, 0}, .TargetObject = "mesh",
       .DepthOfView = 400, .FocalLength = 100},
      {.Kind = TSceneObjectKind::LightSource, .Name = "GLLightSource1", .Parent = "Camera1",
       .ConstAttenuation = 1, .LinearAttenuation = 0, .QuadraticAttenuation = 0, .SpotCutOff = 180,
       .SpotExponent = 0, .SpotDirection = TVector{0, 0, 1, 0}},
      // R and P: the stored vectors hold the roll of 30 and the pitch of 50.
      {.Kind = TSceneObjectKind::DummyCube, .Name = "R", .Up = TVector{-0.5f, 0.8660254f, 0, 0}, .CubeSize = 1},
      {.Kind = TSceneObjectKind::DummyCube, .Name = "P", .Parent = "R", .Direction = TVector{0, 0.7660444f, 0.6427876f, 0},
       .Up = TVector{0, 0.6427876f, -0.7660444f, 0}, .CubeSize = 1},
      {.Kind = TSceneObjectKind::DummyCube, .Name = "T", .Parent = "P", .CubeSize = 1},
      {.Kind = TSceneObjectKind::FreeForm, .Name = "mesh", .Parent = "T", .Direction = TVector{-0.3420201f, 0, -0.9396926f, 0},
       .Up = TVector{0, 1, 0, 0}, .Scale = TVector{0.5f, 0.5f, 0.5f, 0},
       .AutoCentering = {TMAC::macCenterX, TMAC::macCenterY, TMAC::macCenterZ, TMAC::macUseBarycenter},
       .FrontAmbient = TVector{0.6901961f, 0.5490196f, 0.4666667f, 1},
       .FrontDiffuse = TVector{0.8313726f, 0.7137255f, 0.7215686f, 1},
       .BackAmbient = TVector{0.9098039f, 0.2509804f, 0.3019608f, 1},
       .BackDiffuse = TVector{0.9294118f, 0.2705882f, 0.4392157f, 1},
       .TexturePicture = {kForm1TextureJpeg, kForm1TextureJpegSize}, .Effects = MeshEffectsData()},
  };
  return objects;
}

}  // namespace vx
