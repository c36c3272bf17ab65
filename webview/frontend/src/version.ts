// The front end's name and the program's version (sidebar, diagnostic report). The version is
// project()'s in the top CMakeLists.txt, the one place a release raises it: the build hands it
// to Vite (build_frontend.cmake); a page built by hand, as the unit tests do, has none.
import pkg from '../package.json';

export const APP_NAME: string = pkg.name;
export const APP_VERSION: string = import.meta.env.VITE_MORVENKAST_VERSION ?? 'dev';
