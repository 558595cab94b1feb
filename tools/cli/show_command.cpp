// zentrova-cli show TEMPLATE [--json]
// A template's fields and minutiae.
// zentrova-cli show IMAGE [TEMPLATE] --window
// The image (fitted to 280 x 320) in an X11 window through DisplayImage,
// with the template's minutiae over it when one is given, until a key is
// pressed.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "image_window.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

// Prints a template's contents as text or JSON, or draws an image in a window with an optional
// template over it. RunShow branches on the window flag first, because it changes what the files
// mean: one template or image without it, an image and perhaps a template with it. Neither path
// sets an exit status, so success leaves the initial one and failures go out as ToolError.
struct ShowArguments {
  std::vector<std::string> files;  // TEMPLATE, or with --window IMAGE [TEMPLATE]
  FrameArguments frame;
  bool json = false;
  bool window = false;
};

void RunShowWindow(const ShowArguments& args) {
  const Frame frame = LoadFrame(args.files[0], args.frame.Options());
  // Stays empty when only an image is given, and the window then receives a null pointer for the
  // template. It is declared at function level because the pointer passed on refers to its data.
  std::optional<Template> feature;
  if (args.files.size() == 2) feature = ReadTemplateFile(args.files[1]);
  const std::string error =
      ShowInWindow(frame.pixels, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT,
                   feature ? feature->data() : nullptr, "zentrova: " + args.files[0]);
  // An empty string means the window was shown; anything else is the reason it was not.
  if (!error.empty()) throw ToolError(args.files[0], error, kExitFailure);
}

void RunShow(const ShowArguments& args) {
  if (args.window) return RunShowWindow(args);
  // The parser lets one or two files through for the sake of --window, so the stricter count has
  // to be enforced here.
  if (args.files.size() != 1)
    throw ToolError("show", "give one template (or image) without --window");
  const Template t = TemplateFromFile(args.files[0], args.frame.Options());
  if (args.json) {
    nlohmann::json j = TemplateJson(t, true);
    j["file"] = args.files[0];
    PrintJson(j);
    return;
  }
  const TemplateFields f = ReadFields(t);
  std::printf("pattern class %d, central ridge density %d, ridge spacing %d\n", f.pattern_class,
              f.ridge_density, f.ridge_spacing);
  // A template without singular points prints no line here.
  for (size_t i = 0; i < f.singular_points.size(); ++i)
    std::printf("singular point %zu: (%d, %d) direction %d\n", i, f.singular_points[i].x,
                f.singular_points[i].y, f.singular_points[i].direction);
  std::printf("%zu minutiae (x, y, direction, kind, deviation, anisotropy):\n", f.minutiae.size());
  for (const MinutiaField& m : f.minutiae)
    std::printf("  %3d %3d %3d %-11s %3d %2d\n", m.x, m.y, m.direction,
                m.bifurcation ? "bifurcation" : "ending", m.deviation, m.anisotropy);
}

}  // namespace

void RegisterShowCommand(CLI::App& app) {
  auto args = std::make_shared<ShowArguments>();
  CLI::App* command = app.add_subcommand(
      "show",
      "print a template's fields and minutiae (an image is extracted); with --window, show an "
      "image and a template's minutiae in an X11 window");
  // At least one file is guaranteed after parsing, which lets RunShowWindow read files[0]
  // unchecked.
  command
      ->add_option("files", args->files,
                   "template file (or image); with --window: IMAGE [TEMPLATE]")
      ->required()
      ->expected(1, 2);
  command->add_flag("--window", args->window,
                    "open a window with the image drawn by DisplayImage, until a key is pressed");
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunShow(*args); });
}

}  // namespace zentrova_cli
