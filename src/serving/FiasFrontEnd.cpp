// The FIAS front end of a door-lock run: the link to the PMS's interface controller, when the
// settings have one ([FIAS] Port).
#include <stdexcept>

#include "frontends/fias/FiasLink.h"
#include "serving/FiasLinkSetup.h"
#include "serving/FrontEnd.h"

namespace {

class TFiasFrontEnd : public TFrontEnd {
 public:
  explicit TFiasFrontEnd(TFiasLinkSetup setup)
      : Line_(setup.Settings.Role == TFiasSettings::TRole::Client
                  ? "FIAS 接口: 连接接口控制器 " + setup.Settings.Host + ":" +
                        std::to_string(setup.Settings.Port)
                  : "FIAS 接口监听端口 " + std::to_string(setup.Settings.Port)),
        Link_(std::move(setup)) {}

  void Bind() override {
    try {
      Link_.Bind();
    } catch (const std::exception& e) {
      throw std::runtime_error("FIAS: " + std::string(e.what()));
    }
  }
  // Said once the link is under way: in the server role, once its port listens.
  void Start(const TLineSink& info) override {
    try {
      Link_.Start();
    } catch (const std::exception& e) {
      throw std::runtime_error("FIAS: " + std::string(e.what()));
    }
    info(Line_);
  }
  void BeginStop() override { Link_.BeginStop(); }
  bool Stop(std::chrono::milliseconds patience) override { return Link_.Stop(patience); }
  std::string StatusText() const override { return Link_.StatusText(); }

 private:
  // Where the link goes.
  std::string Line_;
  TFiasLink Link_;
};

}  // namespace

const TFrontEndRow& FiasFrontEndRow() {
  static const TFrontEndRow row{
      "fias", [](const TFrontEndNeeds& needs) {
        std::optional<TFiasLinkSetup> setup = FiasLinkSetupFor(needs.Run, needs.Rules);
        if (!setup) return std::unique_ptr<TFrontEnd>();
        return std::unique_ptr<TFrontEnd>(std::make_unique<TFiasFrontEnd>(std::move(*setup)));
      }};
  return row;
}
