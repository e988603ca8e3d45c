/*
 * Switches Qt Quick to its software renderer when OpenGL would itself be drawn by the processor,
 * judged from the renderer name of a probe context, and leaves the choice alone when a backend is
 * set in the environment.
 */
#include "render_backend.hpp"

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <array>
#include <cstring>

namespace halvane::host {

namespace {

bool OpenGlRunsOnTheProcessor() {
    QOpenGLContext context;
    if (!context.create()) {
        return true;  // no OpenGL at all: Qt Quick would fall back to drawing on the processor
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    // glGetString needs a current context, and an offscreen surface gives it one without a window.
    if (!context.makeCurrent(&surface)) {
        return true;
    }
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const bool processor = IsProcessorRasteriser(renderer);
    context.doneCurrent();
    return processor;
}

}  // namespace

bool IsProcessorRasteriser(const char* renderer) {
    if (renderer == nullptr) {
        return true;
    }
    static constexpr std::array kNames{"llvmpipe", "softpipe", "Software Rasterizer"};
    for (const char* name : kNames) {
        // A substring match, so renderer names carrying version or driver details still match.
        if (std::strstr(renderer, name) != nullptr) {
            return true;
        }
    }
    return false;
}

void ChooseRenderBackend() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        return;
    }
    if (OpenGlRunsOnTheProcessor()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

}  // namespace halvane::host
