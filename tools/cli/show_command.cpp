// zentrova-cli show TEMPLATE [--json]
// A template's fields and minutiae.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "template_files.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct ShowArguments {
  std::string file;
  FrameArguments frame;
  bool json = false;
};

// Sets no exit status, so a normal return from either output form ends with kExitOk.
void RunShow(const ShowArguments& args) {
  const Template t = TemplateFromFile(args.file, args.frame.Options());
  if (args.json) {
    nlohmann::json j = TemplateJson(t, true);
    // The file name is added afterwards because TemplateJson is given only the template, not where
    // it came from.
    j["file"] = args.file;
    PrintJson(j);
    return;
  }
  // The fields are read from what ClearTemplate returns, not from t itself, so the two calls must
  // stay in this order.
  const TemplateFields f = ReadFields(ClearTemplate(t));
  std::printf("pattern class %d, central ridge density %d, ridge spacing %d\n", f.pattern_class,
              f.ridge_density, f.ridge_spacing);
  // Points are numbered from 0; a template without any prints no line here.
  for (size_t i = 0; i < f.singular_points.size(); ++i)
    std::printf("singular point %zu: (%d, %d) direction %d\n", i, f.singular_points[i].x,
                f.singular_points[i].y, f.singular_points[i].direction);
  std::printf("%zu minutiae (x, y, direction, kind, deviation, anisotropy):\n",
              f.minutiae.size());
  // The kind column is 11 wide, the length of "bifurcation", so the numbers after the shorter
  // "ending" stay aligned.
  for (const MinutiaField& m : f.minutiae)
    std::printf("  %3d %3d %3d %-11s %3d %2d\n", m.x, m.y, m.direction,
                m.bifurcation ? "bifurcation" : "ending", m.deviation, m.anisotropy);
}

}  // namespace

void RegisterShowCommand(CLI::App& app) {
  auto args = std::make_shared<ShowArguments>();
  CLI::App* command =
      app.add_subcommand("show", "print a template's fields and minutiae (an image is extracted)");
  command->add_option("template", args->file, "template file (or image)")->required();
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunShow(*args); });
}

}  // namespace zentrova_cli
