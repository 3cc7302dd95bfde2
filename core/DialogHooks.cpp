#include "core/DialogHooks.h"

#include "core/GeoLayer.h"

namespace {

tagDialogHooks& Hooks() {
    // A function-local object, so that the dialogs can fill it from their own start-up code whatever
    // the order in which the library's static objects are built.
    static tagDialogHooks hooks = {nullptr, nullptr, nullptr};
    return hooks;
}

}  // namespace

const tagDialogHooks& GetDialogHooks() { return Hooks(); }

tagDialogHooks SetDialogHooks(const tagDialogHooks& hooks) {
    const tagDialogHooks previous = Hooks();
    Hooks() = hooks;
    return previous;
}

namespace {

AttributeValueDialogHook& AttributeHook() {
    static AttributeValueDialogHook hook = nullptr;
    return hook;
}

}  // namespace

AttributeValueDialogHook GetAttributeValueDialogHook() { return AttributeHook(); }

AttributeValueDialogHook SetAttributeValueDialogHook(AttributeValueDialogHook hook) {
    const AttributeValueDialogHook previous = AttributeHook();
    AttributeHook() = hook;
    return previous;
}

namespace {

ObjectSheetHook& ObjectSheet() {
    static ObjectSheetHook hook = nullptr;
    return hook;
}

LayerSheetHook& LayerHook() {
    static LayerSheetHook hook = nullptr;
    return hook;
}

}  // namespace

ObjectSheetHook GetObjectSheetHook() { return ObjectSheet(); }

ObjectSheetHook SetObjectSheetHook(ObjectSheetHook hook) {
    const ObjectSheetHook previous = ObjectSheet();
    ObjectSheet() = hook;
    return previous;
}

LayerSheetHook GetLayerSheetHook() { return LayerHook(); }

LayerSheetHook SetLayerSheetHook(LayerSheetHook hook) {
    const LayerSheetHook previous = LayerHook();
    LayerHook() = hook;
    return previous;
}

int RunLayerPropertySheet(CGeoLayer* pLayer, CSymbolLibIO* pLib, int bViewOnly) {
    if (!pLayer) return 0;
    // The flag is never cleared here: set, it stands for unsaved changes made before the sheet. What
    // the sheet changed is told by the change counter, which every write of the sheet advances.
    const unsigned long long before = pLayer->GetModificationCount();
    const int result = LayerHook() ? LayerHook()(pLayer, pLib, bViewOnly) : IDCANCEL;
    return result == 1 || pLayer->GetModificationCount() != before ? 1 : 0;
}
