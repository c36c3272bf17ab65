// The front end's package record; only the version is shown (sidebar, diagnostic report).
import pkg from '../package.json';

export const APP_NAME: string = pkg.name;
export const APP_VERSION: string = pkg.version;
