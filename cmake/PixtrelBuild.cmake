# How the programs are compiled: hardening for every optimised build, and what makes a build
# from a fresh clone quick (precompiled Qt headers, a unity build of the core).
#
#   pixtrel_speed_up(<target> [UNITY] [TEST])
#     Gives <target> precompiled Qt headers (widget headers only when it links Qt Widgets, so a
#     library below the shell never sees one; none when it links Qt Core alone) and, with UNITY, compiles its sources in batches
#     of up to eight files of one folder. TEST: a test program, whose header adds Qt Test's and
#     is shared by the test programs of its kind in one folder.

option(PIXTREL_HARDEN "Compile and link with Debian's hardening flags (optimised builds)" ON)
option(PIXTREL_UNITY "Compile the libraries marked UNITY as unity builds" ON)
# ccache caches whole objects and would need its sloppiness set to cache compiles that read a
# precompiled header, so a build through a compiler launcher goes without them.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(pixtrel_pch_default OFF)
else()
  set(pixtrel_pch_default ON)
endif()
option(PIXTREL_PCH "Precompile the Qt headers the libraries use most" ${pixtrel_pch_default})

# The sanitizers and the fuzzer bring their own instrumentation, and FORTIFY needs optimisation
# (it warns in every file of a Debug build), so hardening stays out of those builds.
if(PIXTREL_HARDEN AND NOT PIXTREL_SANITIZE AND NOT PIXTREL_FUZZ)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

set(PIXTREL_PCH_CORE
    <QByteArray> <QByteArrayView> <QString> <QStringList> <QList> <QHash> <QSet> <QObject>
    <QFile> <QFileInfo> <QDir> <QImage> <QColor> <QPoint> <QRect>
    <algorithm> <cstring> <functional> <memory> <optional> <vector>)
set(PIXTREL_PCH_WIDGETS
    <QAction> <QApplication> <QComboBox> <QDialog> <QFrame> <QLabel> <QLineEdit> <QMenu>
    <QMouseEvent> <QPainter> <QPushButton> <QScrollBar> <QStyle> <QTimer> <QToolButton>
    <QVBoxLayout> <QWidget>)
set(PIXTREL_PCH_TESTS
    <QTest> <QSignalSpy> <QTemporaryDir> <QProcess> <QUndoStack>)

# Whether <target> links <qt_library> (Qt6::Widgets, Qt6::Gui), itself or through the project's
# libraries it links.
function(pixtrel_links_qt target qt_library result)
  set(found OFF)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(library IN LISTS libraries interface)
    if(library STREQUAL qt_library)
      set(found ON)
    elseif(library MATCHES "^pixtrel" AND TARGET ${library})
      pixtrel_links_qt(${library} ${qt_library} inner)
      if(inner)
        set(found ON)
      endif()
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(pixtrel_speed_up target)
  cmake_parse_arguments(arg "UNITY;TEST" "" "" ${ARGN})
  # The shared headers hold Qt Gui's, which a library of Qt Core alone cannot compile; it is
  # small enough to go without.
  pixtrel_links_qt(${target} Qt6::Gui gui)
  if(PIXTREL_PCH AND gui)
    # One precompiled header for the layers without widgets and one for those with them: the
    # first target of each kind makes it, the later ones reuse it.
    pixtrel_links_qt(${target} Qt6::Widgets widgets)
    if(widgets)
      set(kind widgets)
    else()
      set(kind core)
    endif()
    if(arg_TEST)
      # Qt Test defines the test's folders as macros its header reads, so test programs share a
      # header only within one folder.
      get_target_property(folder ${target} SOURCE_DIR)
      string(MAKE_C_IDENTIFIER "${folder}" folder)
      set(kind test_${kind}_${folder})
    endif()
    get_property(owner GLOBAL PROPERTY pixtrel_pch_${kind})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      set(headers ${PIXTREL_PCH_CORE})
      if(widgets)
        list(APPEND headers ${PIXTREL_PCH_WIDGETS})
      endif()
      if(arg_TEST)
        list(APPEND headers ${PIXTREL_PCH_TESTS})
      endif()
      target_precompile_headers(${target} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY pixtrel_pch_${kind} ${target})
    endif()
  endif()
  if(arg_UNITY AND PIXTREL_UNITY)
    # Batches never mix folders, so helpers of one name in two folders' anonymous namespaces
    # never meet; eight files to a batch keep both cores busy.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        get_filename_component(folder ${source} DIRECTORY)
        get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH folder ${source_dir} ${folder})
        string(MAKE_C_IDENTIFIER "${folder}_" folder)
        if(NOT DEFINED count_${folder})
          set(count_${folder} 0)
        endif()
        math(EXPR batch "${count_${folder}} / 8")
        math(EXPR count_${folder} "${count_${folder}} + 1")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                    PROPERTIES UNITY_GROUP ${folder}${batch})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()
